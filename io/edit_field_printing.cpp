// EditField.styledTextPrinter: prints the field's text on the default
// printer, as the printing of a document view does on Windows: no dialog,
// the text word-wrapped to the page width, a new page whenever the next line
// does not fit. Paragraphs end at carriage returns (line feeds after them are
// skipped); a word wider than the page is cut where it stops fitting. Without
// a printer, or for a nil field, nothing happens.
#include <string>
#include <string_view>

#include "io/printing_graphics.h"
#include "object/string_value.h"
#include "ui/graphics_object.h"
#include "ui/graphics_state.h"

extern "C" {
ObjectInstance* RuntimeOpenPrinter(ObjectInstance* setup);
StringValue* editTextGetter(ObjectInstance* field, int32_t parameter);
}

namespace rt {
namespace {

// Where one printed line of the paragraph ends: as many whole words as fit,
// at least one character.
size_t lineEnd(GraphicsState& state, std::string_view paragraph, int width) {
    size_t lastBreak = 0;
    for (size_t end = 1; end <= paragraph.size(); ++end) {
        if (state.stringWidth(paragraph.substr(0, end)) > width) {
            if (lastBreak > 0) return lastBreak;
            return end > 1 ? end - 1 : 1;
        }
        if (end < paragraph.size() && paragraph[end] == ' ') lastBreak = end;
    }
    return paragraph.size();
}

void printText(ObjectInstance* printer, std::string_view text) {
    GraphicsState* state = graphicsStateOf(printer);
    if (!state || !state->port) return;
    int width = state->port->width, height = state->port->height;
    int lineHeight = state->textHeight(), ascent = state->textAscent();
    if (width <= 0 || lineHeight <= 0) return;
    int y = 0;
    auto printLine = [&](std::string_view line) {
        if (y > 0 && y + lineHeight > height) {
            RuntimeGraphicsNextPage(printer);
            y = 0;
        }
        state->drawString(line, 0, y + ascent, 0);
        y += lineHeight;
    };
    while (true) {
        size_t cr = text.find('\r');
        std::string_view paragraph = text.substr(0, cr);
        if (paragraph.empty()) printLine("");
        while (!paragraph.empty()) {
            size_t end = lineEnd(*state, paragraph, width);
            printLine(paragraph.substr(0, end));
            paragraph.remove_prefix(end);
            while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
        }
        if (cr == std::string_view::npos) break;
        text.remove_prefix(cr + 1);
        if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
        if (text.empty()) break;
    }
}

}  // namespace
}  // namespace rt

extern "C" void editStyledTextPrinter(ObjectInstance* field) {
    using namespace rt;
    if (!field) return;
    Str text = Str::adopt(editTextGetter(field, 0));
    ObjRef printer = ObjRef::adopt(RuntimeOpenPrinter(nullptr));
    if (!printer.get()) return;
    printText(printer.get(), strView(text.get()));
}
