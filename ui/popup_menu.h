// PopupMenu: a drop-down-list "COMBOBOX". Rows are the combo box's strings;
// each row's tag is an object reference kept in the item data, owned by the
// popup (one reference each). A selection change raises "Change" (never
// re-entered for the same popup) and then tells the bound list receivers.
// Row changes hold the control's redrawing off until the application is back
// in the event loop, so a hundred thousand added rows cost one redraw.
#pragma once

#include <string_view>
#include <vector>

#include "ui/deferred_updates.h"
#include "ui/native_control_pane.h"

namespace rt {

class WindowPane;

class PopupMenuPane : public NativeControlPane, public DeferredUpdate {
public:
    using NativeControlPane::NativeControlPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    LRESULT Command(int notificationCode) override;
    bool SetBounds(const PaneBounds& bounds, bool redraw) override;
    bool WantsKey(int virtualKey) override;

    int Count();
    void AddRow(std::string_view text);
    void InsertRow(int index, std::string_view text);
    void RemoveRow(int index);
    // Replaces the text, keeping the tag.
    void SetRow(int index, std::string_view text);
    StringValue* Row(int index);  // new reference; nil when out of range
    ObjectInstance* RowTag(int index);  // borrowed
    void SetRowTag(int index, ObjectInstance* tag);
    void Empty();
    int Selection();
    void SetSelection(int index);  // then the change notification
    void ShowSelection(int index);  // no notification
    // The list data provider whose rows the popup shows (one reference) and
    // follows as its list data receiver; setting another leaves the old one.
    ObjectInstance* Provider() const { return provider_; }
    void SetProvider(ObjectInstance* provider);
    void ChangeNotification();
    // Turns redrawing back on after a run of row changes and repaints once.
    void RunDeferredUpdate() override;

protected:
    // Releases the row tags while the control still holds them.
    void Teardown() override;

private:
    // Called before every change of the rows: the first one turns the
    // control's redrawing off until the deferred update.
    void HoldRedraw();
    // A message straight to the combo box's own procedure, past the
    // runtime's subclass (which has nothing to add to row messages and costs
    // a property look-up each).
    LRESULT SendToCombo(UINT message, WPARAM wParam, LPARAM lParam);
    bool redrawHeld_ = false;
    ObjectInstance* provider_ = nullptr;
};

// InitialValue split at carriage returns; a last empty piece is dropped.
std::vector<std::string_view> splitRows(std::string_view text);

}  // namespace rt

extern "C" {
void RuntimePopupEmpty(ObjectInstance* popup);
void RuntimePopupAddRow(ObjectInstance* popup, StringValue* text);
void RuntimePopupAddSeparator(ObjectInstance* popup);
void RuntimePopupInsertRow(ObjectInstance* popup, int32_t index, StringValue* text);
void RuntimePopupRemoveRow(ObjectInstance* popup, int32_t index);
StringValue* RuntimePopupGetRow(ObjectInstance* popup, int32_t index);
void RuntimePopupSetRow(ObjectInstance* popup, int32_t index, StringValue* text);
ObjectInstance* RuntimePopupGetRowTag(ObjectInstance* popup, int32_t index);
void RuntimePopupSetRowTag(ObjectInstance* popup, int32_t index, ObjectInstance* tag);
int32_t RuntimePopupCountGetter(ObjectInstance* popup, int32_t parameter);
int32_t RuntimePopupSelectionGetter(ObjectInstance* popup, int32_t parameter);
void RuntimePopupSelectionSetter(ObjectInstance* popup, int32_t parameter, int32_t index);
StringValue* popupTextGetter(ObjectInstance* popup, int32_t parameter);
StringValue* RuntimePopupGetString(ObjectInstance* popup);
ObjectInstance* getPopupRowTag(ObjectInstance* popup, int32_t index);
void setPopupRowTag(ObjectInstance* popup, int32_t index, ObjectInstance* tag);
}
