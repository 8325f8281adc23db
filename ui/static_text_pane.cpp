/*
 * Draws StaticText controls itself and exposes C setters for their fields. Draw reads the font
 * name, size, styles, colour, alignment and text from the control object on each paint, borrows a
 * font from the shared cache and hands it back at the end. Each setter writes its field and then
 * invalidates the control's pane if it has one, so the next paint shows the change.
 */
#include "ui/static_text_pane.h"

#include "ui/control_fields.h"
#include "ui/control_panes.h"
#include "ui/font_cache.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = layout::staticText;

// If the window cannot be created, the pane is closed and null is returned.
Pane* StaticTextPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new StaticTextPane(parentPaneFor(control, window), controlBounds(control), control);
    if (!pane->CreateWindowFor(0)) {
        pane->Close();
        return nullptr;
    }
    return pane;
}

void StaticTextPane::Draw(HDC dc) {
    std::string_view name = strView(stringField(control_, L::TextFont));
    int size = intField(control_, L::TextSize);
    // An empty font name falls back to "System", and a size of zero or less falls back to 12. If
    // the cache returns no font, the DC keeps its current font.
    HFONT font = acquireFont(name.empty() ? "System" : name, size > 0 ? size : 12, boolField(control_, L::Bold),
                             boolField(control_, L::Italic), boolField(control_, L::Underline));
    // old is null exactly when no font was selected, so the restore and the release at the end are
    // both skipped in that case.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, gdiColour(uint32_t(intField(control_, L::TextColor))));
    // The paint path sets baseline alignment for Graphics text; wrapped text wants the top.
    UINT oldAlign = SetTextAlign(dc, TA_TOP | TA_LEFT);
    // DT_WORDBREAK wraps lines at the width of the bounds, and DT_NOPREFIX keeps ampersands as
    // literal characters instead of mnemonic underlines.
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    // Any value other than 1 or 2, including a negative one, aligns left.
    switch (intField(control_, L::TextAlign)) {
        case 1: format |= DT_CENTER; break;
        case 2: format |= DT_RIGHT; break;
        default: format |= DT_LEFT; break;
    }
    RECT r = bounds.rect();
    StringValue* text = stringField(control_, L::Text);
    DrawTextA(dc, strCView(text), strLength(text), &r, format);
    SetTextAlign(dc, oldAlign);
    if (old) SelectObject(dc, old);
    if (font) releaseFont(font);
}

}  // namespace rt

extern "C" {
using namespace rt;
namespace {
// A control without a StaticTextPane only has its field changed and nothing is redrawn.
void repaint(ObjectInstance* text) {
    if (auto* pane = controlPaneAs<StaticTextPane>(text)) pane->Invalidate();
}
}  // namespace

void staticCaptionSetter(ObjectInstance* t, int32_t offset, StringValue* caption) {
    if (!t) return;
    setStringField(t, offset, caption);
    repaint(t);
}
void staticTextAlignSetter(ObjectInstance* t, int32_t offset, int32_t align) {
    if (!t) return;
    intField(t, offset) = align;
    repaint(t);
}
// These three reuse the caption and alignment setters, because each of them only stores one field
// at the given offset and repaints.
void staticTextFontSetter(ObjectInstance* t, int32_t offset, StringValue* font) { staticCaptionSetter(t, offset, font); }
void staticTextColorSetter(ObjectInstance* t, int32_t offset, int32_t colour) { staticTextAlignSetter(t, offset, colour); }
void staticTextSizeSetter(ObjectInstance* t, int32_t offset, int32_t size) { staticTextAlignSetter(t, offset, size); }
void staticAttributeSetter(ObjectInstance* t, int32_t offset, int32_t on) {
    if (!t) return;
    setBoolField(t, offset, on != 0);
    repaint(t);
}
}
