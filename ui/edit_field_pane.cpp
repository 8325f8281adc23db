/*
 * Implements the EditField pane over a Win32 EDIT or RichEdit 1.0 window, chosen in Make from the
 * Styled and MultiLine flags, with its settings kept in the control object's fields. Edits made by
 * code run inside Quietly, which holds InTextChange and InSelChange so notifications the control
 * sends meanwhile are dropped; the pane then raises TextChange and SelChange once itself. The same
 * flags stop a handler's own edits from re-raising the event. Character styles, colours and file
 * streaming work only on RichEdit fields. The pane also enables and runs the edit menu commands
 * from the selection, read-only and password flags.
 */
#include "ui/edit_field_pane.h"

#include <richedit.h>

#include <algorithm>
#include <vector>

#include "ui/control_factory.h"
#include "ui/drawn_pane.h"
#include "ui/event_raising.h"
#include "ui/ui_objects.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"
#include "ui/window_pane.h"
#include "runtime/library_loading.h"

namespace rt {
namespace E = controlLayout::editField;

namespace {
// RichEdit 1.0 measures character heights in twips, 16 per size unit here.
constexpr int kTwipsPerSizeUnit = 16;
// szFaceName holds 32 characters, so 31 leaves room for the terminator written in
// SetSelectionFont.
constexpr int kFaceNameMax = 31;

// Plain covers all three bits so it can be tested or cleared in one go; 0 marks styles that
// callers then ignore.
DWORD styleMask(SelStyle s) {
    switch (s) {
        case SelStyle::Bold: return CFM_BOLD;
        case SelStyle::Italic: return CFM_ITALIC;
        case SelStyle::Underline: return CFM_UNDERLINE;
        case SelStyle::Plain: return CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
        default: return 0;  // no RichEdit counterpart
    }
}

bool clipboardHasText() { return IsClipboardFormatAvailable(CF_TEXT) != 0; }

// A missing item is ignored, so a menu bar without these Edit items is left alone.
void setItemEnabled(const char* name, bool on) {
    if (ObjectInstance* item = findMenuItem(name)) setMenuItemFlag(item, layout::menuItem::Enabled, on);
}

// A static object whose constructor registers EditFieldPane::Create under "EditField" during
// static initialisation.
struct Installer {
    Installer() { registerControlFactory("EditField", &EditFieldPane::Create); }
} installer;

const char* const kEditItems[] = {"EditCut", "EditCopy", "EditPaste", "EditClear"};

struct StreamFile {
    HFILE file;
};
// EM_STREAMIN callback: reads up to count bytes from the cookie's file. A nonzero return stops the
// stream and sets dwError, which LoadFile turns into -1, and a read of 0 bytes ends the stream.
DWORD CALLBACK streamIn(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
    UINT n = _lread(reinterpret_cast<StreamFile*>(cookie)->file, buffer, UINT(count));
    if (n == HFILE_ERROR) return 1;
    *done = LONG(n);
    return 0;
}
// The EM_STREAMOUT counterpart, with the same error rule.
DWORD CALLBACK streamOut(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
    UINT n = _lwrite(reinterpret_cast<StreamFile*>(cookie)->file, reinterpret_cast<LPCCH>(buffer), UINT(count));
    if (n == HFILE_ERROR) return 1;
    *done = LONG(n);
    return 0;
}
}  // namespace

// Loaded once, on the first RichEdit field; the result, failure included, is kept for every later
// call.
bool loadRichEditLibrary() {
    static HMODULE library = loadSystemLibrary("RICHED32.DLL");
    return library != nullptr;
}

// Drops the three string fields the object holds by setting each to null.
void editFieldDestructor(ObjectInstance* field, ClassRecord*) {
    for (int32_t offset : {E::Text, E::TextFont, E::StyleData}) setStringField(field, offset, nullptr);
}

EditFieldPane::EditFieldPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control)
    : NativeControlPane(parent, bounds, control) {}

// A pane whose window cannot be made is closed, and the caller gets null instead of a half-built
// pane.
Pane* EditFieldPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new EditFieldPane(parentPaneFor(control, window), controlBounds(control), control);
    if (!pane->Make()) {
        pane->Close();
        return nullptr;
    }
    return pane;
}

bool EditFieldPane::FlagSet(int32_t offset) { return boolField(control_, offset); }
void EditFieldPane::SetFlag(int32_t offset, bool on) { setBoolField(control_, offset, on); }
bool EditFieldPane::ReadOnly() { return FlagSet(E::ReadOnly); }
bool EditFieldPane::Password() { return FlagSet(E::Password); }

// Neither Styled nor MultiLine gives a plain EDIT with ES_AUTOHSCROLL. MultiLine gives a
// multi-line RichEdit with a vertical scroll bar. Styled alone gives a single-line RichEdit with
// ES_AUTOHSCROLL | WS_VSCROLL.
bool EditFieldPane::Make() {
    bool styled = FlagSet(E::Styled), multiLine = FlagSet(E::MultiLine);
    DWORD style = 0;
    const char* win32Class = "RichEdit";
    if (!styled && !multiLine)
        win32Class = "EDIT", style = ES_AUTOHSCROLL;
    else if (multiLine)
        style = ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    else
        style = ES_AUTOHSCROLL | WS_VSCROLL;
    // rich_ picks between RichEdit and plain EDIT messages in every later method.
    rich_ = win32Class[0] == 'R';
    if (rich_ && !loadRichEditLibrary()) return false;
    DWORD exStyle = FlagSet(E::Border) ? WS_EX_CLIENTEDGE : 0;
    if (!CreateControl("", win32Class, style, exStyle)) return false;
    // RichEdit sends EN_CHANGE and EN_SELCHANGE only for events in its mask; without this, Command
    // and Notify would see neither.
    if (rich_) SendMessageA(hwnd, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    Subclass();
    ApplyFont(ControlTextStyle::read(control_, E::Style));
    SetReadOnly(ReadOnly());
    // Only RichEdit takes a background colour; a plain EDIT keeps the system colours.
    if (rich_ && FlagSet(E::BackColorGiven)) {
        SetBackColour(uint32_t(intField(control_, E::BackColor)));
    } else if (WindowPane* w = rich_ ? TopWindow() : nullptr) {
        // No colour of its own: the field shows the window's background.
        COLORREF colour;
        w->GetBackgroundColour(colour);
        SendMessageA(hwnd, EM_SETBKGNDCOLOR, 0, LPARAM(colour));
    }
    SetTextColour(uint32_t(intField(control_, E::TextColor)));
    // The initial text is no change the application should hear about.
    SetFlag(E::InTextChange, true);
    SetFlag(E::InSelChange, true);
    SetWindowTextA(hwnd, strCView(stringField(control_, E::Text)));
    SetLimit(intField(control_, E::LimitText));
    SetFlag(E::InTextChange, false);
    SetFlag(E::InSelChange, false);
    SetPassword(Password());
    return true;
}

// ---- text and selection ----

std::string EditFieldPane::Text() {
    // Before the window exists, the stored field is the text.
    if (!hwnd) return strCView(stringField(control_, E::Text));
    int n = GetWindowTextLengthA(hwnd);
    // One extra byte for the terminator GetWindowTextA writes; the string is then cut to the count
    // it returns, or to 0 on failure.
    std::string text(size_t(n) + 1, '\0');
    n = GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(size_t(std::max(n, 0)));
    return text;
}

// Copied to get a terminated string; not wrapped in Quietly, so a change notification the control
// sends here is reported as TextChange.
void EditFieldPane::SetText(std::string_view text) {
    std::string copy(text);
    SetWindowTextA(hwnd, copy.c_str());
}

void EditFieldPane::GetSelection(int32_t& start, int32_t& end) {
    start = end = 0;
    if (!hwnd) return;
    if (rich_) {
        CHARRANGE range{};
        // RichEdit answers EM_EXGETSEL with a CHARRANGE; the plain EDIT fills two DWORDs through
        // EM_GETSEL.
        SendMessageA(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        start = range.cpMin, end = range.cpMax;
    } else {
        DWORD s = 0, e = 0;
        SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = int32_t(s), end = int32_t(e);
    }
}

void EditFieldPane::SetSelection(int32_t start, int32_t end) {
    if (!hwnd) return;
    if (rich_) {
        CHARRANGE range{start, end};
        SendMessageA(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    } else {
        SendMessageA(hwnd, EM_SETSEL, WPARAM(start), LPARAM(end));
    }
}

// Empty when nothing is selected.
std::string EditFieldPane::SelectedText() {
    int32_t start, end;
    GetSelection(start, end);
    if (end <= start) return {};
    if (!rich_) {
        // The plain control has no message for it: cut it from the text.
        std::string text = Text();
        // A start past the text gives empty; substr clips an end beyond it.
        if (size_t(start) >= text.size()) return {};
        return text.substr(size_t(start), size_t(end - start));
    }
    // The buffer holds twice the selection plus a terminator, and the count returned is clamped to
    // it; a 5-character selection gets 11 bytes and at most 10 back.
    std::vector<char> buffer(size_t(end - start) * 2 + 1, '\0');
    LRESULT n = SendMessageA(hwnd, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data(), size_t(std::clamp<LRESULT>(n, 0, LRESULT(buffer.size() - 1))));
}

// Runs change while HeldObjectFlag objects hold InTextChange and InSelChange, so the report
// methods drop any notification the control sends during it.
template <typename Change>
void EditFieldPane::Quietly(Change change) {
    HeldObjectFlag text(control_, E::InTextChange), sel(control_, E::InSelChange);
    change();
}

// Skipped while InTextChange is set: during Make's initial text, inside Quietly, or while a
// TextChange handler runs, so a handler that edits the field is not re-entered.
void EditFieldPane::ReportTextChange() {
    if (FlagSet(E::InTextChange)) return;
    HeldObjectFlag reporting(control_, E::InTextChange);
    raiseEvent(control_, "TextChange");
}

void EditFieldPane::ReportSelChange() {
    if (FlagSet(E::InSelChange)) return;
    // The SelChange handler may close the pane; the guard then skips the menu update.
    PaneGuard guard(this);
    HeldObjectFlag reporting(control_, E::InSelChange);
    raiseEvent(control_, "SelChange");
    if (guard) UpdateEditMenuItems();
}

void EditFieldPane::ReplaceSelection(std::string_view text) {
    if (!hwnd) return;
    std::string copy(text);
    // After the quiet edit, TextChange is raised, and SelChange only if the TextChange handler
    // left the pane open.
    Quietly([&] { SendMessageA(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(copy.c_str())); });
    PaneGuard guard(this);
    ReportTextChange();
    if (guard) ReportSelChange();
}

void EditFieldPane::Cut() {
    // Same pattern as ReplaceSelection: a quiet cut, then one TextChange and, if the pane
    // survives, one SelChange.
    Quietly([&] { SendMessageA(hwnd, WM_CUT, 0, 0); });
    PaneGuard guard(this);
    ReportTextChange();
    if (guard) ReportSelChange();
}

// Copy changes nothing in the field, so no event is raised.
void EditFieldPane::Copy() { SendMessageA(hwnd, WM_COPY, 0, 0); }

void EditFieldPane::Paste() {
    // Same pattern as Cut: a quiet paste, then TextChange and, if the pane survives, SelChange.
    Quietly([&] { SendMessageA(hwnd, WM_PASTE, 0, 0); });
    PaneGuard guard(this);
    ReportTextChange();
    if (guard) ReportSelChange();
}

// Clearing replaces the selection with nothing and raises the same two events.
void EditFieldPane::Clear() { ReplaceSelection(""); }

// Keeps the current end; a start past it swaps the pair, so 2..5 with start 8 becomes 5..8.
void EditFieldPane::SetSelStart(int32_t start) {
    int32_t oldStart, end;
    GetSelection(oldStart, end);
    Quietly([&] {
        if (start > end)
            SetSelection(end, start);
        else
            SetSelection(start, end);
    });
    ReportSelChange();
}

// Measured from the current start; start 3 with length 4 selects 3..7.
void EditFieldPane::SetSelLength(int32_t length) {
    int32_t start, end;
    GetSelection(start, end);
    Quietly([&] { SetSelection(start, start + length); });
    ReportSelChange();
}

void EditFieldPane::SetReadOnly(bool on) {
    if (hwnd) SendMessageA(hwnd, EM_SETREADONLY, on, 0);
}

void EditFieldPane::SetLimit(int32_t limit) {
    // A negative limit is sent as 0.
    if (hwnd) SendMessageA(hwnd, EM_LIMITTEXT, WPARAM(std::max(limit, 0)), 0);
}

void EditFieldPane::SetPassword(bool on) {
    if (!hwnd) return;
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    SetWindowLongA(hwnd, GWL_STYLE, on ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
    // The style alone does not change a control that exists already.
    SendMessageA(hwnd, EM_SETPASSWORDCHAR, on ? '*' : 0, 0);
    // Repaints so characters already shown switch to or from '*' at once.
    InvalidateRect(hwnd, nullptr, TRUE);
}

void EditFieldPane::SetBorder(bool on) {
    if (!hwnd) return;
    LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    SetWindowLongA(hwnd, GWL_EXSTYLE, on ? (ex | WS_EX_CLIENTEDGE) : (ex & ~WS_EX_CLIENTEDGE));
    // SWP_FRAMECHANGED makes Windows recompute the non-client area, so the new edge is drawn.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void EditFieldPane::SetBackColour(uint32_t rgb) {
    if (hwnd && rich_) SendMessageA(hwnd, EM_SETBKGNDCOLOR, 0, LPARAM(gdiColour(rgb)));
}

void EditFieldPane::SetTextColour(uint32_t rgb) {
    // A styled field shows it as the colour of all its text; a plain control
    // has no colour of its own.
    if (!hwnd || !rich_) return;
    CHARFORMATA format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.crTextColor = gdiColour(rgb);
    SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

// ---- character styles ----

namespace {
// A bit missing from the returned dwMask means the selection is mixed in that attribute.
CHARFORMATA selectionFormat(HWND hwnd) {
    CHARFORMATA format{};
    format.cbSize = sizeof(format);
    SendMessageA(hwnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}
void applySelectionFormat(HWND hwnd, CHARFORMATA& format) {
    format.cbSize = sizeof(format);
    SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}
}  // namespace

// Reads set only when the whole selection agrees, so partly bold text reads false; Plain reads
// true when none of its three bits are set.
bool EditFieldPane::SelectionStyle(SelStyle style) {
    DWORD mask = styleMask(style);
    if (!hwnd || !rich_ || !mask) return false;
    CHARFORMATA format = selectionFormat(hwnd);
    if ((format.dwMask & mask) != mask) return false;
    if (style == SelStyle::Plain) return (format.dwEffects & mask) == 0;
    return (format.dwEffects & mask) != 0;
}

void EditFieldPane::SetSelectionStyle(SelStyle style, bool on) {
    DWORD mask = styleMask(style);
    if (!hwnd || !rich_ || !mask) return;
    // Turning Plain off does nothing; turning it on clears bold, italic and underline together.
    if (style == SelStyle::Plain && !on) return;
    CHARFORMATA format{};
    format.dwMask = mask;
    format.dwEffects = (on && style != SelStyle::Plain) ? mask : 0;
    applySelectionFormat(hwnd, format);
}

std::string EditFieldPane::SelectionFont() {
    if (!hwnd || !rich_) return {};
    CHARFORMATA format = selectionFormat(hwnd);
    return (format.dwMask & CFM_FACE) ? std::string(format.szFaceName) : std::string();
}

void EditFieldPane::SetSelectionFont(std::string_view face) {
    if (!hwnd || !rich_) return;
    CHARFORMATA format{};
    format.dwMask = CFM_FACE;
    // Face names longer than 31 characters are cut.
    size_t n = std::min<size_t>(face.size(), kFaceNameMax);
    std::copy_n(face.data(), n, format.szFaceName);
    format.szFaceName[n] = '\0';
    applySelectionFormat(hwnd, format);
}

int32_t EditFieldPane::SelectionSize() {
    if (!hwnd || !rich_) return 0;
    CHARFORMATA format = selectionFormat(hwnd);
    // yHeight 192 reads as 12; mixed sizes read 0.
    return (format.dwMask & CFM_SIZE) ? format.yHeight / kTwipsPerSizeUnit : 0;
}

void EditFieldPane::SetSelectionSize(int32_t size) {
    if (!hwnd || !rich_) return;
    CHARFORMATA format{};
    format.dwMask = CFM_SIZE;
    // Size 12 becomes 192 in yHeight.
    format.yHeight = size * kTwipsPerSizeUnit;
    applySelectionFormat(hwnd, format);
}

uint32_t EditFieldPane::SelectionColour() {
    if (!hwnd || !rich_) return 0;
    CHARFORMATA format = selectionFormat(hwnd);
    if (!(format.dwMask & CFM_COLOR)) return 0;
    // The automatic colour has no crTextColor of its own, so it reads as the system window-text
    // colour.
    COLORREF c = (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
    // Repacked from the COLORREF's 0x00BBGGRR order into 0xRRGGBB.
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

void EditFieldPane::SetSelectionColour(uint32_t rgb) {
    if (!hwnd || !rich_) return;
    CHARFORMATA format{};
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0;  // not the automatic colour
    format.crTextColor = gdiColour(rgb);
    applySelectionFormat(hwnd, format);
}

// Reads plain text (SF_TEXT). Returns -1 without a RichEdit window, when the file does not open,
// or when a read fails. An opened file is always closed.
int32_t EditFieldPane::LoadFile(const char* path) {
    if (!hwnd || !rich_) return -1;
    StreamFile f{_lopen(path, OF_READ)};
    if (f.file == HFILE_ERROR) return -1;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&f), 0, &streamIn};
    SendMessageA(hwnd, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    _lclose(f.file);
    return stream.dwError ? -1 : 0;
}

// _lcreat creates the file or truncates an existing one; the -1 cases match LoadFile.
int32_t EditFieldPane::SaveFile(const char* path) {
    if (!hwnd || !rich_) return -1;
    StreamFile f{_lcreat(path, 0)};
    if (f.file == HFILE_ERROR) return -1;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&f), 0, &streamOut};
    SendMessageA(hwnd, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    _lclose(f.file);
    return stream.dwError ? -1 : 0;
}

// ---- the edit menu items ----

bool EditFieldPane::HasSelection() {
    int32_t start, end;
    GetSelection(start, end);
    return end != start;
}

// Disables all four items, then enables what the flags allow. Cut needs a selection in a writable,
// non-password field; Copy a selection in a non-password field; Clear a selection in a writable
// field; Paste a writable field and text on the clipboard.
void EditFieldPane::UpdateEditMenuItems() {
    for (const char* name : kEditItems) setItemEnabled(name, false);
    bool readOnly = ReadOnly(), password = Password();
    if (HasSelection()) {
        if (!readOnly && !password) setItemEnabled("EditCut", true);
        if (!readOnly) setItemEnabled("EditClear", true);
        if (!password) setItemEnabled("EditCopy", true);
    }
    if (!readOnly && clipboardHasText()) setItemEnabled("EditPaste", true);
}

void EditFieldPane::EnableMenuItems(Pane*) {
    // The application's EnableMenuItems handler runs after the defaults, so it can change them.
    UpdateEditMenuItems();
    raiseEvent(control_, "EnableMenuItems");
}

bool EditFieldPane::MenuCommand(void* menuItem) {
    auto* item = static_cast<ObjectInstance*>(menuItem);
    if (!item) return false;
    // Holding the control and guarding the pane let the code check, after the application's
    // handler, whether the pane still exists.
    ObjRef keep = ObjRef::borrow(control_);
    PaneGuard guard(this);
    // An application handler that takes the item wins; otherwise the built-in commands apply under
    // the same rules as UpdateEditMenuItems.
    if (callMenuHandler(control_->cls, control_, item, true)) return true;
    if (!guard) return false;
    std::string_view name = strView(menuItemName(item));
    bool readOnly = ReadOnly(), password = Password();
    if (HasSelection()) {
        if (nameEqual(name, "EditCut") && !readOnly && !password) return Cut(), true;
        if (nameEqual(name, "EditCopy") && !password) return Copy(), true;
        if (nameEqual(name, "EditClear") && !readOnly) return Clear(), true;
    }
    if (nameEqual(name, "EditPaste") && !readOnly && clipboardHasText()) return Paste(), true;
    return false;
}

// ---- focus and notifications ----

bool EditFieldPane::CanTakeFocus() { return hwnd && enabled && Shown(); }

// Return is wanted only by multi-line fields; Tab only with AcceptTabs set and neither Ctrl nor
// Shift held.
bool EditFieldPane::WantsKey(int virtualKey) {
    if (virtualKey == VK_RETURN) return FlagSet(E::MultiLine);
    // Shift+Tab still leaves the field backwards.
    if (virtualKey == VK_TAB)
        return FlagSet(layout::editField::AcceptTabs) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
               !(GetKeyState(VK_SHIFT) & 0x8000);
    return false;
}

// The I-beam is shown unless the base Pane has already set a cursor.
bool EditFieldPane::AdjustCursor(int x, int y) {
    if (Pane::AdjustCursor(x, y)) return true;
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    return true;
}

void EditFieldPane::TakeFocus() {
    // The control's EN_SETFOCUS raises "GotFocus".
    if (hwnd && GetFocus() != hwnd) SetFocus(hwnd);
}

LRESULT EditFieldPane::Command(int notificationCode) {
    PaneGuard guard(this);
    switch (notificationCode) {
        case EN_CHANGE: ReportTextChange(); break;
        case EN_SETFOCUS:
            setFocusPane(this);
            // GotFocus is raised only if the pane is still open after setFocusPane.
            if (guard) raiseEvent(control_, "GotFocus");
            break;
        case EN_KILLFOCUS: raiseEvent(control_, "LostFocus"); break;
        default: break;
    }
    return 0;
}

LRESULT EditFieldPane::Notify(NMHDR* header) {
    // Only RichEdit sends EN_SELCHANGE, so a plain EDIT field never raises SelChange for the
    // user's own selection moves.
    if (header && header->code == EN_SELCHANGE) ReportSelChange();
    return 0;
}

LRESULT EditFieldPane::WindowProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // Each typed character first raises KeyDown with a one-character string. A handler returning
    // true swallows the character, and a pane closed by the handler gets no further processing.
    if (message == WM_CHAR) {
        // Only the low byte of the character code is kept.
        char c = char(wParam & 0xFF);
        Str key = Str::adopt(strMake(&c, 1));
        ObjRef keep = ObjRef::borrow(control_);
        PaneGuard guard(this);
        if (raiseBooleanEvent(control_, "KeyDown", key.get())) return 0;
        if (!guard) return 0;
    }
    return NativeControlPane::WindowProcedure(message, wParam, lParam);
}

}  // namespace rt
