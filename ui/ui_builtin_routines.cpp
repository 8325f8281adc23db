/*
 * Maps string names to the addresses of UI runtime functions: class destructors, binder callbacks,
 * add and remove calls for notification receivers, list and popup data callbacks, and a few
 * property accessors. uiBuiltinRoutines exposes the table as a read-only span over a static array.
 * Callers therefore see the entries in declaration order, and the storage lasts for the whole
 * program. Every function is stored as void* whatever its signature, so any caller must cast an
 * entry back to the function's real type before calling it.
 */
#include "ui/ui_builtin_routines.h"

#include "ui/check_box.h"
#include "ui/data_binding.h"
#include "ui/edit_field_pane.h"
#include "ui/graphics_object.h"
#include "ui/list_bound_parts.h"
#include "ui/list_entry_points.h"
#include "ui/menu_bar.h"
#include "ui/mouse_cursor.h"
#include "ui/picture_object.h"
#include "ui/popup_binding.h"
#include "ui/push_button.h"
#include "ui/timer.h"
#include "ui/window_layer.h"

namespace rt {
namespace {

// Several names share one function. The checkBox, radio and listbox action receiver entries all
// point at actionPartAddReceiver or actionPartRemoveReceiver, so those three kinds behave the same
// for adding and removing action receivers. A new routine becomes visible only by adding a
// name-address pair here, and the reinterpret_cast to void* compiles only if the named function is
// declared by one of the included headers. Entries reached through std::span keep their order, so
// the position of a pair in this list is also its position in the returned span.
const NamedRoutine kRoutines[] = {
    {"windowDestructor", reinterpret_cast<void*>(&windowObjectDestructor)},
    {"controlDestructor", reinterpret_cast<void*>(&controlObjectDestructor)},
    {"timerDestructor", reinterpret_cast<void*>(&timerDestructor)},
    {"graphicsDestructor", reinterpret_cast<void*>(&graphicsDestructor)},
    {"pictureDestructor", reinterpret_cast<void*>(&pictureDestructor)},
    {"rgbSurfaceDestructor", reinterpret_cast<void*>(&rgbSurfaceDestructor)},
    {"mouseCursorDestructor", reinterpret_cast<void*>(&mouseCursorDestructor)},
    {"enablingBinderBind", reinterpret_cast<void*>(&enablingBinderBind)},
    {"enablingBinderDataChanged", reinterpret_cast<void*>(&enablingBinderDataChanged)},
    {"actionBinderBind", reinterpret_cast<void*>(&actionBinderBind)},
    {"stringBinderBind", reinterpret_cast<void*>(&stringBinderBind)},
    {"stringBinderDataChanged", reinterpret_cast<void*>(&stringBinderDataChanged)},
    {"listBinderBind", reinterpret_cast<void*>(&listBinderBind)},
    {"binderDestructor", reinterpret_cast<void*>(&binderDestructor)},
    {"actionPartDestructor", reinterpret_cast<void*>(&actionPartDestructor)},
    {"checkBoxActionAddActionNotificationReceiver", reinterpret_cast<void*>(&actionPartAddReceiver)},
    {"checkBoxActionRemoveActionNotificationReceiver", reinterpret_cast<void*>(&actionPartRemoveReceiver)},
    {"radioActionAddActionNotificationReceiver", reinterpret_cast<void*>(&actionPartAddReceiver)},
    {"radioActionRemoveActionNotificationReceiver", reinterpret_cast<void*>(&actionPartRemoveReceiver)},
    {"listboxActionAddActionNotificationReceiver", reinterpret_cast<void*>(&actionPartAddReceiver)},
    {"listboxActionRemoveActionNotificationReceiver", reinterpret_cast<void*>(&actionPartRemoveReceiver)},
    {"listBindList", reinterpret_cast<void*>(&listBindList)},
    {"listListDataInsertedRow", reinterpret_cast<void*>(&listListDataInsertedRow)},
    {"listListDataRemovedRow", reinterpret_cast<void*>(&listListDataRemovedRow)},
    {"listListDataReload", reinterpret_cast<void*>(&listListDataReload)},
    {"listboxDestructor", reinterpret_cast<void*>(&listboxDestructor)},
    {"menuItemDestructor", reinterpret_cast<void*>(&menuItemDestructor)},
    {"editFieldDestructor", reinterpret_cast<void*>(&editFieldDestructor)},
    {"pushButtonAddActionNotificationReceiver", reinterpret_cast<void*>(&pushButtonAddActionNotificationReceiver)},
    {"pushButtonRemoveActionNotificationReceiver", reinterpret_cast<void*>(&pushButtonRemoveActionNotificationReceiver)},
    {"checkBoxStateGetter", reinterpret_cast<void*>(&checkBoxStateGetter)},
    {"checkBoxStateSetter", reinterpret_cast<void*>(&checkBoxStateSetter)},
    {"popupAddDataNotificationReceiver", reinterpret_cast<void*>(&popupAddDataNotificationReceiver)},
    {"popupRemoveDataNotificationReceiver", reinterpret_cast<void*>(&popupRemoveDataNotificationReceiver)},
    {"popupDataAvailable", reinterpret_cast<void*>(&popupDataAvailable)},
    {"popupBindList", reinterpret_cast<void*>(&popupBindList)},
    {"popupListDataInsertedRow", reinterpret_cast<void*>(&popupListDataInsertedRow)},
    {"popupListDataRemovedRow", reinterpret_cast<void*>(&popupListDataRemovedRow)},
    {"popupListDataReload", reinterpret_cast<void*>(&popupListDataReload)},
    {"popupRowTagGetString", reinterpret_cast<void*>(&popupRowTagGetString)},
    {"popupRowTagAddDataNotificationReceiver", reinterpret_cast<void*>(&popupRowTagAddDataNotificationReceiver)},
    {"popupRowTagRemoveDataNotificationReceiver", reinterpret_cast<void*>(&popupRowTagRemoveDataNotificationReceiver)},
    {"popupRowTagDataAvailable", reinterpret_cast<void*>(&popupRowTagDataAvailable)},
    {"popupRowTagDataChanged", reinterpret_cast<void*>(&popupRowTagDataChanged)},
    {"popupRowTagDestructor", reinterpret_cast<void*>(&popupRowTagDestructor)},
    {"listSelectionProviderAddDataNotificationReceiver", reinterpret_cast<void*>(&listSelectionProviderAddDataNotificationReceiver)},
    {"listSelectionProviderRemoveDataNotificationReceiver", reinterpret_cast<void*>(&listSelectionProviderRemoveDataNotificationReceiver)},
    {"listSelectionProviderGetBoolean", reinterpret_cast<void*>(&listSelectionProviderGetBoolean)},
    {"listSelectionProviderSetBoolean", reinterpret_cast<void*>(&listSelectionProviderSetBoolean)},
    {"listSelectionProviderSelectionChanging", reinterpret_cast<void*>(&listSelectionProviderSelectionChanging)},
    {"listSelectionProviderSelectionChanged", reinterpret_cast<void*>(&listSelectionProviderSelectionChanged)},
    {"listColumnValueProviderGetString", reinterpret_cast<void*>(&listColumnValueProviderGetString)},
    {"listColumnValueProviderSetString", reinterpret_cast<void*>(&listColumnValueProviderSetString)},
    {"listColumnValueProviderAddDataNotificationReceiver", reinterpret_cast<void*>(&listColumnValueProviderAddDataNotificationReceiver)},
    {"listColumnValueProviderRemoveDataNotificationReceiver", reinterpret_cast<void*>(&listColumnValueProviderRemoveDataNotificationReceiver)},
    {"listColumnValueProviderSelectionChanging", reinterpret_cast<void*>(&listColumnValueProviderSelectionChanging)},
    {"listColumnValueProviderSelectionChanged", reinterpret_cast<void*>(&listColumnValueProviderSelectionChanged)},
    {"listColumnValueProviderDataAvailable", reinterpret_cast<void*>(&listColumnValueProviderDataAvailable)},
    {"listPartDestructor", reinterpret_cast<void*>(&listPartDestructor)},
};

}  // namespace

// The span's length is deduced from the array, so adding or removing an entry needs no separate
// count.
std::span<const NamedRoutine> uiBuiltinRoutines() { return kRoutines; }

}  // namespace rt
