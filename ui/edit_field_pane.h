// EditField: a subclassed Win32 "EDIT" control, or a RichEdit control when
// the field is styled or multi-line ("RICHED32.DLL" is loaded the first time
// one is made). The pane reads and writes text, selection and character
// styles, turns the control's notifications into the field's events and
// serves the edit menu items "EditCut", "EditCopy", "EditPaste", "EditClear".
#pragma once

#include <string>

#include "ui/control_fields.h"
#include "ui/native_control_pane.h"

namespace rt {

namespace controlLayout::editField {  // 136 bytes
constexpr int32_t Text = 88;      // string: the text until the pane exists
constexpr int32_t TextFont = 92;  // string
constexpr int32_t TextSize = 96, LimitText = 100;
constexpr int32_t Border = 104, MultiLine = 105, ScrollBar = 106, ReadOnly = 107, Password = 108;  // bytes
constexpr int32_t Bold = 109, Italic = 110, Underline = 111;                                      // bytes
constexpr int32_t InTextChange = 112, InSelChange = 113;  // bytes: that event is being reported
constexpr int32_t BackColorGiven = 114;                   // byte: BackColor was set (else the window's)
constexpr int32_t StyleData = 116;                        // string kept by SetTextAndStyle
constexpr int32_t TextColor = layout::editField::TextColor, BackColor = layout::editField::BackColor;
constexpr int32_t Styled = layout::editField::Styled;
constexpr TextStyleLayout Style{TextFont, TextSize, Bold, Italic, Underline};
}  // namespace controlLayout::editField

// Character styles that apply to a RichEdit selection.
enum class SelStyle { Bold, Italic, Underline, Outline, Shadow, Condense, Extend, Plain };

class EditFieldPane : public NativeControlPane {
public:
    EditFieldPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control);

    static Pane* Create(ObjectInstance* control, WindowPane* window);

    bool rich() const { return rich_; }

    // ---- text and selection ----
    std::string Text();
    void SetText(std::string_view text);
    void GetSelection(int32_t& start, int32_t& end);
    void SetSelection(int32_t start, int32_t end);
    std::string SelectedText();
    // Program changes: each reports "TextChange" then "SelChange" once.
    void ReplaceSelection(std::string_view text);
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    // Selection properties: each reports "SelChange".
    void SetSelStart(int32_t start);
    void SetSelLength(int32_t length);

    void SetReadOnly(bool on);
    void SetLimit(int32_t limit);
    void SetPassword(bool on);
    void SetBorder(bool on);
    void SetBackColour(uint32_t rgb);
    void SetTextColour(uint32_t rgb);

    // ---- character styles of the selection (RichEdit only) ----
    bool SelectionStyle(SelStyle style);
    void SetSelectionStyle(SelStyle style, bool on);
    std::string SelectionFont();
    void SetSelectionFont(std::string_view face);
    int32_t SelectionSize();
    void SetSelectionSize(int32_t size);
    uint32_t SelectionColour();
    void SetSelectionColour(uint32_t rgb);

    // Plain text from or to a file; -1 when the file cannot be opened.
    int32_t LoadFile(const char* path);
    int32_t SaveFile(const char* path);

    // The edit menu items' enabled state, from the selection and clipboard.
    void UpdateEditMenuItems();

    // ---- pane operations ----
    bool CanTakeFocus() override;
    // Return in a multi-line field, Tab in one that accepts tabs.
    bool WantsKey(int virtualKey) override;
    // The I-beam over the text unless the application set a cursor.
    bool AdjustCursor(int x, int y) override;
    void TakeFocus() override;
    void EnableMenuItems(Pane* origin) override;
    bool MenuCommand(void* menuItem) override;
    LRESULT Command(int notificationCode) override;
    LRESULT Notify(NMHDR* header) override;
    LRESULT WindowProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Make();
    bool FlagSet(int32_t offset);
    void SetFlag(int32_t offset, bool on);
    // Runs a change with the control's own notifications held back.
    template <typename Change>
    void Quietly(Change change);
    void ReportTextChange();
    void ReportSelChange();
    bool HasSelection();
    bool ReadOnly();
    bool Password();

    bool rich_ = false;
};

// Releases the strings an EditField object keeps.
void editFieldDestructor(ObjectInstance* field, ClassRecord* cls);

// Loads "RICHED32.DLL" once; false when it is not there.
bool loadRichEditLibrary();

}  // namespace rt
