/*
 * Runs the PopupMenu control as a drop-down-list combo box. Rows live in the native control, and
 * each row's item data holds an object tag with one reference taken by SetRowTag, so Empty,
 * RemoveRow and Teardown release tags before the rows go. Row changes suspend redrawing once per
 * batch and queue a deferred update that turns it back on. A provider set through SetProvider gets
 * the control registered as its list-data receiver. A selection change raises the Change event and
 * then tells data receivers, and the C entry points forward to the pane when there is one.
 */
#include "ui/popup_menu.h"

#include <string>

#include "ui/control_binding_hooks.h"
#include "ui/control_events.h"
#include "ui/control_panes.h"
#include "ui/interface_call.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::popupMenu;

// Splits at carriage returns. An empty piece between two of them is kept as a row, but a trailing
// one adds none: "a\r\rb\r" gives "a", "", "b", and "" gives no rows.
std::vector<std::string_view> splitRows(std::string_view text) {
    std::vector<std::string_view> rows;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string_view::npos) {
            if (start < text.size()) rows.push_back(text.substr(start));
            break;
        }
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

Pane* PopupMenuPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new PopupMenuPane(window, controlBounds(control), control);
    // CBS_DROPDOWNLIST gives a list with no editable text field. If the native control cannot be
    // made, the pane is closed and nil is returned.
    if (!pane->CreateControl("", "COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL)) {
        pane->Close();
        return nullptr;
    }
    pane->TakesNativeFocus();
    pane->ApplyFont(ControlTextStyle::read(control, L::Text));
    // The first rows come from the control's InitialValue text.
    for (std::string_view row : splitRows(strView(stringField(control, L::InitialValue)))) pane->AddRow(row);
    // A ListIndex given before the pane existed (stored as index + 1).
    if (int wanted = intField(control, L::ListIndex) - 1; wanted >= 0)
        SendMessageA(pane->hwnd, CB_SETCURSEL, wanted, 0);
    return pane;
}

// The deferred update is dequeued first so it cannot run on a torn-down pane. The provider is then
// released, and every row's tag is dropped while the native control still exists, since the tags'
// references are recorded only in its item data.
void PopupMenuPane::Teardown() {
    unqueueDeferredUpdate(this);
    SetProvider(nullptr);
    if (hwnd)
        for (int i = Count() - 1; i >= 0; --i) SetRowTag(i, nullptr);
    NativeControlPane::Teardown();
}

// Only CBN_SELCHANGE, a selection change in the native list, raises Change; every other
// notification is ignored.
LRESULT PopupMenuPane::Command(int notificationCode) {
    if (notificationCode == CBN_SELCHANGE) ChangeNotification();
    return 0;
}

bool PopupMenuPane::SetBounds(const PaneBounds& newBounds, bool redraw) {
    bool unchanged = NativeControlPane::SetBounds(newBounds, redraw);
    if (hwnd) {
        RECT r = ToNativeParent(bounds);
        // The native window is made kComboListHeight taller than the pane bounds, since a
        // drop-down list's window height includes its open list. The base class's result is passed
        // back as it is.
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top + kComboListHeight, redraw);
    }
    return unchanged;
}

bool PopupMenuPane::WantsKey(int virtualKey) {
    // An open list closes on Return and Escape itself; they are no default
    // or cancel button's then.
    bool dropped = hwnd && SendMessageA(hwnd, CB_GETDROPPEDSTATE, 0, 0);
    return dropped && (virtualKey == VK_RETURN || virtualKey == VK_ESCAPE);
}

int PopupMenuPane::Count() { return hwnd ? int(SendMessageA(hwnd, CB_GETCOUNT, 0, 0)) : 0; }

// redrawHeld_ turns later calls in the same batch into no-ops, so adding 500 rows sends one
// WM_SETREDRAW FALSE and queues one update.
void PopupMenuPane::HoldRedraw() {
    if (redrawHeld_ || !hwnd || closing) return;
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    redrawHeld_ = true;
    queueDeferredUpdate(this);
}

// redrawHeld_ is cleared before the hwnd check, so a pane that has lost its window does not stay
// marked as held. A repaint of the whole control follows turning redraw back on.
void PopupMenuPane::RunDeferredUpdate() {
    if (!redrawHeld_) return;
    redrawHeld_ = false;
    if (!hwnd || closing) return;
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// When previousProcedure_ is set, messages go straight to that procedure through CallWindowProcA
// and bypass the procedure now installed on hwnd.
LRESULT PopupMenuPane::SendToCombo(UINT message, WPARAM wParam, LPARAM lParam) {
    if (previousProcedure_) return CallWindowProcA(previousProcedure_, hwnd, message, wParam, lParam);
    return SendMessageA(hwnd, message, wParam, lParam);
}

void PopupMenuPane::AddRow(std::string_view text) {
    HoldRedraw();
    std::string s(text);
    // CB_ADDSTRING returns the new row's position, or a negative error code, which skips the item
    // data. A new row starts with item data 0, meaning no tag.
    LRESULT at = SendToCombo(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    if (at >= 0) SendToCombo(CB_SETITEMDATA, WPARAM(at), 0);
}

// There is no range check here: CB_INSERTSTRING fails for an index past the end, and -1 appends.
void PopupMenuPane::InsertRow(int index, std::string_view text) {
    HoldRedraw();
    std::string s(text);
    LRESULT at = SendMessageA(hwnd, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(s.c_str()));
    if (at >= 0) SendMessageA(hwnd, CB_SETITEMDATA, at, 0);
}

void PopupMenuPane::RemoveRow(int index) {
    if (index < 0 || index >= Count()) return;
    HoldRedraw();
    // The tag's reference is dropped before the string goes, since the item data is the only place
    // it is recorded.
    SetRowTag(index, nullptr);
    SendMessageA(hwnd, CB_DELETESTRING, index, 0);
}

void PopupMenuPane::SetRow(int index, std::string_view text) {
    if (index < 0 || index >= Count()) return;
    HoldRedraw();
    LRESULT tag = SendMessageA(hwnd, CB_GETITEMDATA, index, 0);
    bool wasSelected = Selection() == index;
    SendMessageA(hwnd, CB_DELETESTRING, index, 0);
    std::string s(text);
    // The row is replaced by a delete and an insert at the same index. The old item data is
    // carried across, so the tag keeps its one reference with no lock or unlock.
    LRESULT at = SendMessageA(hwnd, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(s.c_str()));
    if (at >= 0) SendMessageA(hwnd, CB_SETITEMDATA, at, tag);
    // Deleting the selected string clears the selection; the row is the same row.
    if (wasSelected) SendMessageA(hwnd, CB_SETCURSEL, index, 0);
}

// Asks for the length first and allocates one byte more for the terminator. For "Red" that is
// length 3, a 4-byte buffer and a three-character string. An empty row gives nil, not an empty
// string.
StringValue* PopupMenuPane::Row(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    LRESULT n = SendMessageA(hwnd, CB_GETLBTEXTLEN, index, 0);
    if (n <= 0) return nullptr;
    std::string text(size_t(n) + 1, '\0');
    n = SendMessageA(hwnd, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return n > 0 ? strMake(text.data(), int(n)) : nullptr;
}

// Returns the tag borrowed, with no new reference; callers that hand it out lock it themselves.
ObjectInstance* PopupMenuPane::RowTag(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    LRESULT tag = SendMessageA(hwnd, CB_GETITEMDATA, index, 0);
    return tag == CB_ERR ? nullptr : reinterpret_cast<ObjectInstance*>(tag);
}

// The new tag is locked before the old one is unlocked, so setting a row to the tag it already has
// never drops that tag to zero references in between.
void PopupMenuPane::SetRowTag(int index, ObjectInstance* tag) {
    if (index < 0 || index >= Count()) return;
    ObjectInstance* old = RowTag(index);
    lockObject(tag);
    SendMessageA(hwnd, CB_SETITEMDATA, index, reinterpret_cast<LPARAM>(tag));
    unlockObject(old);
}

// Tags are released from the last row to the first before CB_RESETCONTENT, since the reset
// discards the item data without unlocking anything.
void PopupMenuPane::Empty() {
    HoldRedraw();
    for (int i = Count() - 1; i >= 0; --i) SetRowTag(i, nullptr);
    SendMessageA(hwnd, CB_RESETCONTENT, 0, 0);
}

// Gives -1 without a native window, the same as CB_ERR when nothing is selected.
int PopupMenuPane::Selection() { return hwnd ? int(SendMessageA(hwnd, CB_GETCURSEL, 0, 0)) : -1; }

// SetSelection raises Change and notifies receivers, while ShowSelection only moves the native
// selection, which is all the reload after a provider change needs.
void PopupMenuPane::SetSelection(int index) {
    ShowSelection(index);
    ChangeNotification();
}

void PopupMenuPane::ShowSelection(int index) { SendMessageA(hwnd, CB_SETCURSEL, index, 0); }

// Setting the same provider again does nothing. Otherwise the control leaves the old provider's
// receivers before the new provider is held and asked to notify it, and nil only unregisters.
void PopupMenuPane::SetProvider(ObjectInstance* provider) {
    if (provider == provider_) return;
    if (provider_) callInterfaceVoid(provider_, "listDataNotifier", "removeListDataNotificationReceiver", control_);
    objectAssign(&provider_, provider);
    if (provider_) callInterfaceVoid(provider_, "listDataNotifier", "addListDataNotificationReceiver", control_);
}

void PopupMenuPane::ChangeNotification() {
    // The Changing field blocks re-entry: a Change handler that sets the selection again returns
    // here at once, because the flag is held while the event is raised.
    if (boolField(control_, L::Changing)) return;
    HeldObjectFlag changing(control_, L::Changing);
    PaneGuard guard(this);
    raiseControlEvent(control_, "PopupMenu", "Change");
    // A handler that closed the window leaves no receivers to tell.
    if (guard)
        if (auto notify = controlBindingHooks().notifyDataReceivers) notify(control_);
}

}  // namespace rt

extern "C" {
using namespace rt;
namespace {
PopupMenuPane* popupPane(ObjectInstance* popup) { return controlPaneAs<PopupMenuPane>(popup); }
}  // namespace

void RuntimePopupEmpty(ObjectInstance* popup) {
    if (auto* p = popupPane(popup)) p->Empty();
}
void RuntimePopupAddRow(ObjectInstance* popup, StringValue* text) {
    if (auto* p = popupPane(popup)) p->AddRow(strView(text));
}
void RuntimePopupAddSeparator(ObjectInstance* popup) {
    if (auto* p = popupPane(popup)) p->AddRow("-");
}
void RuntimePopupInsertRow(ObjectInstance* popup, int32_t index, StringValue* text) {
    if (auto* p = popupPane(popup)) p->InsertRow(index, strView(text));
}
void RuntimePopupRemoveRow(ObjectInstance* popup, int32_t index) {
    if (auto* p = popupPane(popup)) p->RemoveRow(index);
}
StringValue* RuntimePopupGetRow(ObjectInstance* popup, int32_t index) {
    auto* p = popupPane(popup);
    return p ? p->Row(index) : nullptr;
}
void RuntimePopupSetRow(ObjectInstance* popup, int32_t index, StringValue* text) {
    if (auto* p = popupPane(popup)) p->SetRow(index, strView(text));
}
// Hands out a new reference to the tag, which the caller owns. A missing pane or row gives nil.
ObjectInstance* RuntimePopupGetRowTag(ObjectInstance* popup, int32_t index) {
    auto* p = popupPane(popup);
    ObjectInstance* tag = p ? p->RowTag(index) : nullptr;
    lockObject(tag);
    return tag;
}
void RuntimePopupSetRowTag(ObjectInstance* popup, int32_t index, ObjectInstance* tag) {
    if (auto* p = popupPane(popup)) p->SetRowTag(index, tag);
}
int32_t RuntimePopupCountGetter(ObjectInstance* popup, int32_t) {
    auto* p = popupPane(popup);
    return p ? p->Count() : 0;
}
int32_t RuntimePopupSelectionGetter(ObjectInstance* popup, int32_t) {
    auto* p = popupPane(popup);
    return p ? p->Selection() : -1;
}
void RuntimePopupSelectionSetter(ObjectInstance* popup, int32_t, int32_t index) {
    if (!popup) return;
    if (auto* p = popupPane(popup))
        p->SetSelection(index);
    else
        intField(popup, L::ListIndex) = index < 0 ? 0 : index + 1;
}
StringValue* popupTextGetter(ObjectInstance* popup, int32_t) {
    auto* p = popupPane(popup);
    // Text of the selected row; with no selection Row(-1) gives nil.
    return p ? p->Row(p->Selection()) : nullptr;
}
StringValue* RuntimePopupGetString(ObjectInstance* popup) { return popupTextGetter(popup, 0); }
ObjectInstance* getPopupRowTag(ObjectInstance* popup, int32_t index) { return RuntimePopupGetRowTag(popup, index); }
void setPopupRowTag(ObjectInstance* popup, int32_t index, ObjectInstance* tag) { RuntimePopupSetRowTag(popup, index, tag); }
}
