#include "ui/ui_builtin_routines.h"

#include "ui/data_binding.h"
#include "ui/edit_field_pane.h"
#include "ui/graphics_object.h"
#include "ui/list_entry_points.h"
#include "ui/menu_bar.h"
#include "ui/mouse_cursor.h"
#include "ui/picture_object.h"
#include "ui/timer.h"
#include "ui/window_layer.h"

namespace rt {
namespace {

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
};

}  // namespace

std::span<const NamedRoutine> uiBuiltinRoutines() { return kRoutines; }

}  // namespace rt
