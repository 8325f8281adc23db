/*
 * Prints an EditField. Once the print dialog yields a printer port, a RichEdit field goes to the
 * styled printer, and a plain field's text is word-wrapped by printedLines and drawn line by line
 * through the printer's graphics state. printedLines splits the text at carriage returns, then
 * breaks each paragraph with lineEnd, which measures growing prefixes until one exceeds the width.
 * printOnPages starts a new page when the next line would pass the page height, except at the top
 * of a page.
 */
#include "io/edit_field_printing.h"

#include "io/printer_port.h"
#include "io/printer_setup.h"
#include "io/printing_graphics.h"
#include "io/styled_text_printing.h"
#include "object/string_value.h"
#include "ui/control_panes.h"
#include "ui/edit_field_pane.h"
#include "ui/graphics_object.h"
#include "ui/graphics_state.h"

extern "C" {
// Declared here so that the plain path can read the field's text.
StringValue* editTextGetter(ObjectInstance* field, int32_t parameter);
}

namespace rt {
namespace {

// Where the first line of the paragraph ends.
size_t lineEnd(std::string_view paragraph, int width, const std::function<int(std::string_view)>& measure) {
    // Stays 0 until a space follows a word, so a first word that overflows on its own is cut
    // mid-word.
    size_t lastBreak = 0;
    for (size_t end = 1; end <= paragraph.size(); ++end) {
        // Each prefix is measured afresh, so the work grows with the square of the paragraph's
        // length.
        if (measure(paragraph.substr(0, end)) > width) {
            if (lastBreak > 0) return lastBreak;
            // With no break, the cut falls before the overflowing character, but at least one
            // character goes on the line so the caller always advances.
            return end > 1 ? end - 1 : 1;
        }
        // A break goes before the first space of a run, so no line ends in spaces.
        if (end < paragraph.size() && paragraph[end] == ' ' && paragraph[end - 1] != ' ') lastBreak = end;
    }
    return paragraph.size();
}

void printOnPages(ObjectInstance* printer, std::string_view text) {
    GraphicsState* state = graphicsStateOf(printer);
    if (!state || !state->port) return;
    int width = state->port->width, height = state->port->height;
    int lineHeight = state->textHeight(), ascent = state->textAscent();
    // A port without width, or a zero line height, would make no progress, so nothing prints.
    if (width <= 0 || lineHeight <= 0) return;
    int y = 0;
    auto measure = [state](std::string_view s) { return state->stringWidth(s); };
    for (std::string_view line : printedLines(text, width, measure)) {
        // A line taller than the page still prints at the top, because the check is skipped when y
        // is 0.
        if (y > 0 && y + lineHeight > height) {
            RuntimeGraphicsNextPage(printer);
            y = 0;
        }
        // The ascent is added so that the line's top sits at y.
        state->drawString(line, 0, y + ascent, 0);
        y += lineHeight;
    }
}

}  // namespace

std::vector<std::string_view> printedLines(std::string_view text, int width,
                                           const std::function<int(std::string_view)>& measure) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t cr = text.find('\r');
        std::string_view paragraph = text.substr(0, cr);
        // An empty paragraph yields one blank line; a text ending in a carriage return adds no
        // trailing blank line, because the loop stops once the text is empty.
        if (paragraph.empty()) lines.push_back(paragraph);
        while (!paragraph.empty()) {
            size_t end = lineEnd(paragraph, width, measure);
            lines.push_back(paragraph.substr(0, end));
            paragraph.remove_prefix(end);
            while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
        }
        if (cr == std::string_view::npos) break;
        text.remove_prefix(cr + 1);
        // A CR LF pair counts as a single paragraph end.
        if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    }
    return lines;
}

}  // namespace rt

extern "C" void editStyledTextPrinter(ObjectInstance* field) {
    using namespace rt;
    if (!field) return;
    // The user confirms the job (and picks the printer) first.
    ObjRef printer = ObjRef::adopt(openPrinterWithDialog(nullptr));
    PrinterPort* port = printerPortOf(printer.get());
    // Without a port, as after a cancelled dialog, nothing prints.
    if (!port) return;
    auto* pane = controlPaneAs<EditFieldPane>(field);
    // Only a rich field that has a window goes through the styled printer; any other field prints
    // its plain text.
    if (pane && pane->rich() && pane->hwnd) {
        printStyledText(pane->hwnd, printer.get(), port);
        return;
    }
    Str text = Str::adopt(editTextGetter(field, 0));
    printOnPages(printer.get(), strView(text.get()));
}
