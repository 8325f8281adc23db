// The EditField entry points. Properties live in the object until the pane
// exists; after that the control is the truth for text and selection.
#include "ui/control_panes.h"
#include "ui/edit_field_pane.h"

using namespace rt;
namespace E = controlLayout::editField;

namespace {
// Every caller tests the result and treats null as "no pane yet", falling back to the object's
// fields or a neutral value.
EditFieldPane* paneOf(ObjectInstance* field) { return controlPaneAs<EditFieldPane>(field); }

// A new string value built from text read out of the live control.
StringValue* newString(const std::string& s) { return strMake(s.data(), int(s.size())); }

// Null fields are ignored; any nonzero value is stored as true.
void storeFlag(ObjectInstance* field, int32_t offset, int32_t value) {
    if (field) setBoolField(field, offset, value != 0);
}

// Rebuilds the pane's font from the style fields stored under E::Style; the font setters store
// into the object first, then call this.
void reapplyFont(ObjectInstance* field) {
    if (EditFieldPane* pane = paneOf(field)) pane->ApplyFont(ControlTextStyle::read(field, E::Style));
}

// The object's field is written even when a pane exists, so Make can seed a later pane with it; a
// live pane also gets the text.
void setText(ObjectInstance* field, StringValue* text) {
    if (!field) return;
    setStringField(field, E::Text, text);
    if (EditFieldPane* pane = paneOf(field)) pane->SetText(strView(text));
}

// Reads false without a pane, as selection styles live only in the control, never on the object.
int32_t selStyle(ObjectInstance* field, SelStyle style) {
    EditFieldPane* pane = paneOf(field);
    return pane && pane->SelectionStyle(style);
}
// Without a pane the change is dropped; nothing is stored on the object.
void setSelStyle(ObjectInstance* field, SelStyle style, int32_t on) {
    if (EditFieldPane* pane = paneOf(field)) pane->SetSelectionStyle(style, on != 0);
}
// Sets the opposite of what SelectionStyle reports; a selection that is only partly bold reads
// false, so toggling makes all of it bold.
void toggle(ObjectInstance* field, SelStyle style) {
    if (EditFieldPane* pane = paneOf(field)) pane->SetSelectionStyle(style, !pane->SelectionStyle(style));
}
}  // namespace

extern "C" {

// ---- text ----
StringValue* editTextGetter(ObjectInstance* f, int32_t) {
    // The live control wins, because typing does not update the stored Text field.
    if (!f) return nullptr;
    if (EditFieldPane* pane = paneOf(f)) return newString(pane->Text());
    // Without a pane, the text last set is returned.
    return copyStringField(f, E::Text);
}
void editTextSetter(ObjectInstance* f, int32_t, StringValue* text) { setText(f, text); }
void editSetString(ObjectInstance* f, StringValue* text) { setText(f, text); }
// The style is kept as given and handed back by TextStyleData.
void editSetTextAndStyle(ObjectInstance* f, StringValue* text, StringValue* style) {
    // The style data is stored before the text, and only the text reaches the pane.
    if (!f) return;
    setStringField(f, E::StyleData, style);
    setText(f, text);
}
StringValue* editTextStyleDataGetter(ObjectInstance* f, int32_t) {
    return f ? copyStringField(f, E::StyleData) : nullptr;
}

// ---- selection ----
int32_t editSelStartGetter(ObjectInstance* f, int32_t) {
    // Both ends stay 0 without a pane, so SelStart reads 0 before the field has a window.
    int32_t start = 0, end = 0;
    if (EditFieldPane* pane = paneOf(f)) pane->GetSelection(start, end);
    return start;
}
// Without a pane this does nothing; the selection is not kept on the object.
void editSelStartSetter(ObjectInstance* f, int32_t, int32_t start) {
    if (EditFieldPane* pane = paneOf(f)) pane->SetSelStart(start);
}
int32_t editSelLengthGetter(ObjectInstance* f, int32_t) {
    int32_t start = 0, end = 0;
    if (EditFieldPane* pane = paneOf(f)) pane->GetSelection(start, end);
    // For example, a selection from 3 to 7 reads as length 4.
    return end - start;
}
void editSelLengthSetter(ObjectInstance* f, int32_t, int32_t length) {
    if (EditFieldPane* pane = paneOf(f)) pane->SetSelLength(length);
}
// Null rather than an empty string when there is no pane.
StringValue* editSelTextGetter(ObjectInstance* f, int32_t) {
    EditFieldPane* pane = paneOf(f);
    return pane ? newString(pane->SelectedText()) : nullptr;
}
void editSelTextSetter(ObjectInstance* f, int32_t, StringValue* text) {
    // The pane replaces the selection quietly, then reports TextChange and SelChange once each.
    if (EditFieldPane* pane = paneOf(f)) pane->ReplaceSelection(strView(text));
}

// ---- field settings ----
int32_t editReadOnlyGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::ReadOnly); }
// The flag is stored even without a pane, so Make applies it when the pane is built.
void editReadOnlySetter(ObjectInstance* f, int32_t, int32_t on) {
    storeFlag(f, E::ReadOnly, on);
    if (EditFieldPane* pane = paneOf(f)) pane->SetReadOnly(on != 0);
}
int32_t editLimitTextGetter(ObjectInstance* f, int32_t) { return f ? intField(f, E::LimitText) : 0; }
void editLimitTextSetter(ObjectInstance* f, int32_t, int32_t limit) {
    if (!f) return;
    // Stored as given; the pane sends negative limits as 0.
    intField(f, E::LimitText) = limit;
    if (EditFieldPane* pane = paneOf(f)) pane->SetLimit(limit);
}
int32_t editPasswordGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::Password); }
// SetPassword sets both the style and the password character, so a live field changes at once.
void editPasswordSetter(ObjectInstance* f, int32_t, int32_t on) {
    storeFlag(f, E::Password, on);
    if (EditFieldPane* pane = paneOf(f)) pane->SetPassword(on != 0);
}
int32_t editBorderGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::Border); }
// SetBorder makes Windows redraw the frame, so the edge appears or vanishes at once.
void editBorderSetter(ObjectInstance* f, int32_t, int32_t on) {
    storeFlag(f, E::Border, on);
    if (EditFieldPane* pane = paneOf(f)) pane->SetBorder(on != 0);
}
// The Win32 control is chosen when the pane is made: MultiLine and ScrollBar
// take effect with the next pane.
int32_t editMultiLineGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::MultiLine); }
void editMultiLineSetter(ObjectInstance* f, int32_t, int32_t on) { storeFlag(f, E::MultiLine, on); }
int32_t editScrollBarGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::ScrollBar); }
void editScrollBarSetter(ObjectInstance* f, int32_t, int32_t on) { storeFlag(f, E::ScrollBar, on); }
// Only the low 24 bits are stored, e.g. 0x12FF8800 is kept as 0xFF8800; a plain EDIT pane ignores
// the colour.
void editTextColorSetter(ObjectInstance* f, int32_t, int32_t colour) {
    if (!f) return;
    intField(f, E::TextColor) = colour & 0xFFFFFF;
    if (EditFieldPane* pane = paneOf(f)) pane->SetTextColour(uint32_t(colour));
}
// BackColorGiven makes Make use this colour instead of the window's background for a RichEdit
// pane.
void editBackColorSetter(ObjectInstance* f, int32_t, int32_t colour) {
    if (!f) return;
    intField(f, E::BackColor) = colour & 0xFFFFFF;
    setBoolField(f, E::BackColorGiven, true);
    if (EditFieldPane* pane = paneOf(f)) pane->SetBackColour(uint32_t(colour));
}

// ---- the field's own font ----
StringValue* editTextFontGetter(ObjectInstance* f, int32_t) { return f ? copyStringField(f, E::TextFont) : nullptr; }
// Each font setter below stores its value, then rebuilds the whole field's font through
// reapplyFont.
void editTextFontSetter(ObjectInstance* f, int32_t, StringValue* font) {
    if (!f) return;
    setStringField(f, E::TextFont, font);
    reapplyFont(f);
}
int32_t editTextSizeGetter(ObjectInstance* f, int32_t) { return f ? intField(f, E::TextSize) : 0; }
void editTextSizeSetter(ObjectInstance* f, int32_t, int32_t size) {
    if (!f) return;
    intField(f, E::TextSize) = size;
    reapplyFont(f);
}
int32_t editBoldGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::Bold); }
// Bold, Italic and Underline style the whole field; the Sel variants further down style only the
// selection.
void editBoldSetter(ObjectInstance* f, int32_t, int32_t on) {
    storeFlag(f, E::Bold, on);
    reapplyFont(f);
}
int32_t editItalicGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::Italic); }
void editItalicSetter(ObjectInstance* f, int32_t, int32_t on) {
    storeFlag(f, E::Italic, on);
    reapplyFont(f);
}
int32_t editUnderlineGetter(ObjectInstance* f, int32_t) { return f && boolField(f, E::Underline); }
void editUnderlineSetter(ObjectInstance* f, int32_t, int32_t on) {
    storeFlag(f, E::Underline, on);
    reapplyFont(f);
}

// ---- styles of the selection ----
int32_t editSelBoldGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Bold); }
// The Sel style entry points act only on RichEdit panes and read false otherwise.
void editSelBoldSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Bold, on); }
int32_t editSelItalicGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Italic); }
void editSelItalicSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Italic, on); }
int32_t editSelUnderlineGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Underline); }
void editSelUnderlineSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Underline, on); }
// Outline, Shadow, Condense and Extend have no RichEdit mask, so these getters always read false
// and the setters do nothing.
int32_t editSelOutlineGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Outline); }
void editSelOutlineSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Outline, on); }
int32_t editSelShadowGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Shadow); }
void editSelShadowSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Shadow, on); }
int32_t editSelCondenseGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Condense); }
void editSelCondenseSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Condense, on); }
int32_t editSelExtendGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Extend); }
void editSelExtendSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Extend, on); }
// Plain reads true only when the selection has none of bold, italic or underline; setting it to
// false does nothing.
int32_t editSelPlainGetter(ObjectInstance* f, int32_t) { return selStyle(f, SelStyle::Plain); }
void editSelPlainSetter(ObjectInstance* f, int32_t, int32_t on) { setSelStyle(f, SelStyle::Plain, on); }
// Empty when the selection mixes faces or the field is a plain EDIT; null without a pane.
StringValue* editSelTextFontGetter(ObjectInstance* f, int32_t) {
    EditFieldPane* pane = paneOf(f);
    return pane ? newString(pane->SelectionFont()) : nullptr;
}
void editSelTextFontSetter(ObjectInstance* f, int32_t, StringValue* font) {
    if (EditFieldPane* pane = paneOf(f)) pane->SetSelectionFont(strView(font));
}
// RichEdit heights come back divided by 16; mixed sizes, a plain EDIT or no pane read 0.
int32_t editSelTextSizeGetter(ObjectInstance* f, int32_t) {
    EditFieldPane* pane = paneOf(f);
    return pane ? pane->SelectionSize() : 0;
}
void editSelTextSizeSetter(ObjectInstance* f, int32_t, int32_t size) {
    if (EditFieldPane* pane = paneOf(f)) pane->SetSelectionSize(size);
}
// Returned as 0xRRGGBB; the automatic colour reads as the system window-text colour.
int32_t editSelTextColorGetter(ObjectInstance* f, int32_t) {
    EditFieldPane* pane = paneOf(f);
    return pane ? int32_t(pane->SelectionColour()) : 0;
}
void editSelTextColorSetter(ObjectInstance* f, int32_t, int32_t colour) {
    if (EditFieldPane* pane = paneOf(f)) pane->SetSelectionColour(uint32_t(colour));
}
// The Outline, Shadow, Condense and Extend toggles below do nothing, since those styles have no
// mask.
void editToggleSelectionBold(ObjectInstance* f) { toggle(f, SelStyle::Bold); }
void editToggleSelectionItalic(ObjectInstance* f) { toggle(f, SelStyle::Italic); }
void editToggleSelectionUnderline(ObjectInstance* f) { toggle(f, SelStyle::Underline); }
void editToggleSelectionOutline(ObjectInstance* f) { toggle(f, SelStyle::Outline); }
void editToggleSelectionShadow(ObjectInstance* f) { toggle(f, SelStyle::Shadow); }
void editToggleSelectionCondense(ObjectInstance* f) { toggle(f, SelStyle::Condense); }
void editToggleSelectionExtend(ObjectInstance* f) { toggle(f, SelStyle::Extend); }

}  // extern "C"
