// The fields that the control wrappers keep in their application objects,
// beyond those the class tables name (object/builtin_layouts.h), and typed
// access to them. Properties live in the object so that they can be set before
// the pane exists and survive a pane being closed and made again.
#pragma once

#include <cstdint>

#include "object/builtin_layouts.h"
#include "object/object.h"
#include "object/string_value.h"

namespace rt {

// Where a control keeps its text font, size and styles.
struct TextStyleLayout {
    int32_t font;       // string
    int32_t size;       // 32-bit
    int32_t bold;       // byte
    int32_t italic;     // byte
    int32_t underline;  // byte
};

namespace controlLayout {
namespace pushButton {  // 116 bytes
constexpr int32_t Caption = 88, TextFont = 92, TextSize = 96;
constexpr int32_t Default = 100, Cancel = 101, Bold = 102, Italic = 103, Underline = 104;
constexpr int32_t ActionReceivers = 108;  // receiver list of bound actions (owned by the binding layer)
constexpr TextStyleLayout Text{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace pushButton
namespace checkBox {  // 128 bytes
constexpr int32_t Caption = 88, TextFont = 92, TextSize = 96;
constexpr int32_t Bold = 100, Italic = 101, Underline = 102, Value = 103;
constexpr int32_t State = 104;                                 // 32-bit
constexpr int32_t Reporting = 108;                             // byte: a change is being reported
constexpr int32_t CheckedAction = 112, UncheckedAction = 116;  // bound action parts (objects)
constexpr int32_t DataReceivers = 120;                         // receiver list (owned by the binding layer)
constexpr TextStyleLayout Text{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace checkBox
namespace radioButton {  // 120 bytes
constexpr int32_t Caption = 88, TextFont = 92, TextSize = 96;
constexpr int32_t Bold = 100, Italic = 101, Underline = 102, Value = 103;
constexpr int32_t Reporting = 104;                             // byte
constexpr int32_t CheckedAction = 108, UncheckedAction = 112;  // bound action parts (objects)
constexpr TextStyleLayout Text{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace radioButton
namespace groupBox {  // 104 bytes
constexpr int32_t Caption = 88, TextFont = 92, TextSize = 96;
constexpr int32_t Bold = 100, Italic = 101, Underline = 102;
constexpr TextStyleLayout Text{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace groupBox
namespace popupMenu {  // 116 bytes
constexpr int32_t TextFont = 88, TextSize = 92;
constexpr int32_t Bold = 96, Italic = 97, Underline = 98, Changing = 99;
constexpr int32_t ListIndex = 100;      // selection wanted before the pane exists
constexpr int32_t DataReceivers = 104;  // receiver list (owned by the binding layer)
constexpr int32_t RowTagPart = 108;     // the "getRowTag" bound part (object)
constexpr int32_t InitialValue = layout::popupMenu::InitialValue;
constexpr TextStyleLayout Text{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace popupMenu
namespace scroller {  // ScrollBar and Slider, 116 bytes
constexpr int32_t Minimum = 88, Value = 92, Maximum = 96, LineStep = 100, PageStep = 104;
constexpr int32_t LiveScroll = 108;  // byte
}  // namespace scroller
namespace progressBar {  // 96 bytes
constexpr int32_t Value = 88, Maximum = 92;
}
namespace tabPanel {  // 120 bytes
constexpr int32_t TabDefinition = layout::tabPanel::TabDefinition;
constexpr int32_t Value = 112;  // 0-based tab
constexpr TextStyleLayout Text{layout::tabPanel::TextFont, layout::tabPanel::TextSize, layout::tabPanel::Bold,
                               layout::tabPanel::Italic, layout::tabPanel::Underline};
}  // namespace tabPanel
namespace listbox {  // 332 bytes
constexpr int32_t TextFont = 88, TextSize = 92;
constexpr int32_t ColumnCount = 96;         // 1..63
constexpr int32_t ColumnWidths = 100;       // string
constexpr int32_t LastIndex = 104;
constexpr int32_t Provider = 108;           // bound list provider (object)
constexpr int32_t GotFocusAction = 112, LostFocusAction = 116;  // bound action parts (objects)
constexpr int32_t ComputedWidths = 120;     // 64 signed 16-bit values
constexpr int32_t ColumnTypes = 248;        // 64 bytes
constexpr int32_t InitialValue = layout::listbox::InitialValue;
constexpr int32_t SelectionType = layout::listbox::SelectionType;
constexpr int32_t Hierarchical = layout::listbox::Hierarchical, EnableDrag = layout::listbox::EnableDrag;
constexpr int32_t HasHeading = layout::listbox::HasHeading;
constexpr int32_t Bold = 324, Italic = 325, Underline = 326;
constexpr int32_t BoundParts = 328;  // receiver list: the selection and column-value parts made for this list
constexpr int kMaxColumns = 64;
constexpr TextStyleLayout Text{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace listbox
namespace actionPart {  // the bound action parts of check boxes, radio buttons and lists, 32 bytes
constexpr int32_t Receivers = 24;  // receiver list
}
namespace listPart {  // listSelectionProvider (32 bytes) and listColumnValueProvider (36 bytes)
constexpr int32_t List = 24;           // the list box (object)
constexpr int32_t DataReceivers = 28;  // receiver list
constexpr int32_t Column = 32;         // column-value providers only: 0-based column
}  // namespace listPart
namespace popupRowTag {  // sys$popupRowTag, 32 bytes
constexpr int32_t Popup = 24;          // the popup menu (object)
constexpr int32_t DataReceivers = 28;  // receiver list
}  // namespace popupRowTag
namespace binder {  // enablingBinder and stringBinder
constexpr int32_t Source = 24, Destination = 28;  // objects
}
namespace staticText {
constexpr TextStyleLayout Text{layout::staticText::TextFont, layout::staticText::TextSize, layout::staticText::Bold,
                               layout::staticText::Italic, layout::staticText::Underline};
}
}  // namespace controlLayout

template <typename T>
inline T& objectField(ObjectInstance* object, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + offset);
}
inline int32_t& intField(ObjectInstance* o, int32_t offset) { return objectField<int32_t>(o, offset); }
inline bool boolField(ObjectInstance* o, int32_t offset) { return objectField<uint8_t>(o, offset) != 0; }
inline void setBoolField(ObjectInstance* o, int32_t offset, bool v) { objectField<uint8_t>(o, offset) = v ? 1 : 0; }
inline StringValue* stringField(ObjectInstance* o, int32_t offset) { return objectField<StringValue*>(o, offset); }
// Stores a new reference to value, dropping the old one.
inline void setStringField(ObjectInstance* o, int32_t offset, StringValue* value) {
    strAssign(&objectField<StringValue*>(o, offset), value);
}
// A new reference to the field's string (entry-point results).
inline StringValue* copyStringField(ObjectInstance* o, int32_t offset) {
    StringValue* s = stringField(o, offset);
    strLock(s);
    return s;
}

}  // namespace rt
