// The TextFont, TextSize, Bold, Italic and Underline accessors of the native
// controls. The value lives in the object; a control with a pane gets a new
// font at once.
#include <cstdint>

#include "ui/button_frame_pane.h"
#include "ui/control_fields.h"
#include "ui/control_panes.h"
#include "ui/native_control_pane.h"

namespace rt {
namespace {
// Rereads the whole style set after one field has changed, so every setter reapplies all five
// values. A ButtonFramePane is tried before a NativeControlPane, and a control with neither keeps
// only the new field value.
void refreshControlFont(ObjectInstance* control, const TextStyleLayout& layout) {
    ControlTextStyle text = ControlTextStyle::read(control, layout);
    if (auto* frame = controlPaneAs<ButtonFramePane>(control))
        frame->ApplyFont(text);
    else if (auto* native = controlPaneAs<NativeControlPane>(control))
        native->ApplyFont(text);
}
}  // namespace
}  // namespace rt


// Expands to ten C functions named from the prefix, a property and Getter or Setter, for example
// pushButtonTextSizeSetter. LAYOUT supplies the field offsets, and the second parameter is
// ignored. A null object reads as null, 0 or false, and setters on a null object do nothing. The
// font getter returns a copy of the stored string instead of the field itself.
#define TEXT_STYLE_ACCESSORS(prefix, LAYOUT)                                                              \
    StringValue* prefix##TextFontGetter(ObjectInstance* o, int32_t) {                                     \
        return o ? rt::copyStringField(o, LAYOUT.font) : nullptr;                                         \
    }                                                                                                     \
    void prefix##TextFontSetter(ObjectInstance* o, int32_t, StringValue* v) {                             \
        if (!o) return;                                                                                   \
        rt::setStringField(o, LAYOUT.font, v);                                                            \
        rt::refreshControlFont(o, LAYOUT);                                                                \
    }                                                                                                     \
    int32_t prefix##TextSizeGetter(ObjectInstance* o, int32_t) { return o ? rt::intField(o, LAYOUT.size) : 0; } \
    void prefix##TextSizeSetter(ObjectInstance* o, int32_t, int32_t v) {                                  \
        if (!o) return;                                                                                   \
        rt::intField(o, LAYOUT.size) = v;                                                                 \
        rt::refreshControlFont(o, LAYOUT);                                                                \
    }                                                                                                     \
    TEXT_STYLE_FLAG(prefix, Bold, LAYOUT.bold, LAYOUT)                                                    \
    TEXT_STYLE_FLAG(prefix, Italic, LAYOUT.italic, LAYOUT)                                                \
    TEXT_STYLE_FLAG(prefix, Underline, LAYOUT.underline, LAYOUT)

// Defined after TEXT_STYLE_ACCESSORS but still expanded inside it, because macros are replaced at
// the point of use. The setter stores any non-zero value as true, and the getter returns 1 or 0.
#define TEXT_STYLE_FLAG(prefix, Name, offset, LAYOUT)                                                     \
    int32_t prefix##Name##Getter(ObjectInstance* o, int32_t) { return o && rt::boolField(o, offset); }    \
    void prefix##Name##Setter(ObjectInstance* o, int32_t, int32_t v) {                                    \
        if (!o) return;                                                                                   \
        rt::setBoolField(o, offset, v != 0);                                                              \
        rt::refreshControlFont(o, LAYOUT);                                                                \
    }

extern "C" {
// Each line gives one control kind its full accessor set, with that control's text layout naming
// where the style fields sit in the object.
TEXT_STYLE_ACCESSORS(pushButton, rt::controlLayout::pushButton::Text)
TEXT_STYLE_ACCESSORS(checkBox, rt::controlLayout::checkBox::Text)
TEXT_STYLE_ACCESSORS(radio, rt::controlLayout::radioButton::Text)
TEXT_STYLE_ACCESSORS(group, rt::controlLayout::groupBox::Text)
TEXT_STYLE_ACCESSORS(popup, rt::controlLayout::popupMenu::Text)
}
