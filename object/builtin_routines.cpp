#include "object/builtin_routines.h"

#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "database/database_objects.h"
#include "database/scrollable_cursor.h"
#include "runtime/exit_cleanup.h"
#include "runtime/message_box.h"
#include "library/collection.h"
#include "library/memory_block.h"
#include "library/variant.h"
#include "io/folder_item.h"
#include "io/stream_instances.h"
#include "io/clipboard_entry_points.h"
#include "io/serial_entry_points.h"
#include "io/socket_entry_points.h"
#include "io/thread_objects.h"
#include "object/field_accessors.h"
#include "object/string_value.h"
#include "ui/data_binding.h"
#include "ui/list_entry_points.h"
#include "ui/edit_field_pane.h"
#include "ui/menu_bar.h"
#include "io/movie_object.h"
#include "io/note_player.h"
#include "io/printer_setup.h"
#include "ui/window_layer.h"
#include "ui/timer.h"
#include "ui/graphics_object.h"
#include "ui/mouse_cursor.h"
#include "ui/picture_object.h"

namespace rt {
namespace {

const NamedRoutine kInternalRoutines[] = {
    {"intFieldGetter", reinterpret_cast<void*>(&intFieldGetter)},
    {"intFieldSetter", reinterpret_cast<void*>(&intFieldSetter)},
    {"shortFieldGetter", reinterpret_cast<void*>(&shortFieldGetter)},
    {"shortFieldSetter", reinterpret_cast<void*>(&shortFieldSetter)},
    {"byteFieldGetter", reinterpret_cast<void*>(&byteFieldGetter)},
    {"byteFieldSetter", reinterpret_cast<void*>(&byteFieldSetter)},
    // database classes
    {"databaseDestructor", reinterpret_cast<void*>(&databaseDestructor)},
    {"databaseCursorDestructor", reinterpret_cast<void*>(&databaseCursorDestructor)},
    {"databaseCursorFieldDestructor", reinterpret_cast<void*>(&databaseCursorFieldDestructor)},
    {"databaseRecordDestructor", reinterpret_cast<void*>(&databaseRecordDestructor)},
    {"databaseRecordFieldCount", reinterpret_cast<void*>(&databaseRecordFieldCount)},
    {"databaseRecordGetIndString", reinterpret_cast<void*>(&databaseRecordGetIndString)},
    {"scrollableCursorConstructor", reinterpret_cast<void*>(&scrollableCursorConstructor)},
    {"scrollableCursorGetCount", reinterpret_cast<void*>(&scrollableCursorGetCount)},
    {"scrollableCursorGetRow", reinterpret_cast<void*>(&scrollableCursorGetRow)},
    {"scrollableCursorDestructor", reinterpret_cast<void*>(&scrollableCursorDestructor)},
    {"databaseQueryGetCount", reinterpret_cast<void*>(&databaseQueryGetCount)},
    {"databaseQueryGetRow", reinterpret_cast<void*>(&databaseQueryGetRow)},
    {"databaseQueryPerformAction", reinterpret_cast<void*>(&databaseQueryPerformAction)},
    {"databaseQueryAddListDataNotificationReceiver", reinterpret_cast<void*>(&databaseQueryAddListDataNotificationReceiver)},
    {"databaseQueryRemoveListDataNotificationReceiver", reinterpret_cast<void*>(&databaseQueryRemoveListDataNotificationReceiver)},
    {"databaseQueryDestructor", reinterpret_cast<void*>(&databaseQueryDestructor)},
    {"variantDestructor", reinterpret_cast<void*>(&variantDestructor)},
    {"collectionDestructor", reinterpret_cast<void*>(&collectionDestructor)},
    {"memoryBlockDestructor", reinterpret_cast<void*>(&memoryBlockDestructor)},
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
    {"folderItemDestructor", reinterpret_cast<void*>(&folderItemDestructor)},
    {"textInputStreamDestructor", reinterpret_cast<void*>(&textInputStreamDestructor)},
    {"textOutputStreamDestructor", reinterpret_cast<void*>(&textOutputStreamDestructor)},
    {"binaryStreamDestructor", reinterpret_cast<void*>(&binaryStreamDestructor)},
    {"socketConstructor", reinterpret_cast<void*>(&socketConstructor)},
    {"socketDestructor", reinterpret_cast<void*>(&socketDestructor)},
    {"serialConstructor", reinterpret_cast<void*>(&serialConstructor)},
    {"serialDestructor", reinterpret_cast<void*>(&serialDestructor)},
    {"serialPortDestructor", reinterpret_cast<void*>(&serialPortDestructor)},
    {"serialLookaheadGetter", reinterpret_cast<void*>(&serialLookaheadGetter)},
    {"clipboardDestructor", reinterpret_cast<void*>(&clipboardDestructor)},
    {"semaphoreConstructor", reinterpret_cast<void*>(&semaphoreConstructor)},
    {"semaphoreDestructor", reinterpret_cast<void*>(&semaphoreDestructor)},
    {"criticalSectionConstructor", reinterpret_cast<void*>(&criticalSectionConstructor)},
    {"criticalSectionDestructor", reinterpret_cast<void*>(&criticalSectionDestructor)},
    {"menuItemDestructor", reinterpret_cast<void*>(&menuItemDestructor)},
    {"editFieldDestructor", reinterpret_cast<void*>(&editFieldDestructor)},
    {"notePlayerConstructor", reinterpret_cast<void*>(&notePlayerConstructor)},
    {"notePlayerDestructor", reinterpret_cast<void*>(&notePlayerDestructor)},
    {"printerSetupDestructor", reinterpret_cast<void*>(&printerSetupDestructor)},
    {"movieDestructor", reinterpret_cast<void*>(&movieDestructor)},
    {"moviePlayerDestructor", reinterpret_cast<void*>(&moviePlayerDestructor)},
    {"moviePlayerActionDestructor", reinterpret_cast<void*>(&moviePlayerActionDestructor)},
    {"moviePlayerActionPerformAction", reinterpret_cast<void*>(&moviePlayerActionPerformAction)},
};

// Stand-ins are a fixed pool of distinct functions, each reporting the name it
// was handed out for; the class tables name far fewer missing routines.
constexpr int kStandInCount = 512;
std::array<const char*, kStandInCount> standInNames{};
int standInsUsed = 0;

[[noreturn]] void reportUnavailable(const char* name) {
    std::string text = "The entry point ";
    text += name ? name : "?";
    text += " is not available in this runtime.";
    showRuntimeMessage(text.c_str());
    runExitCleanup();
    ExitProcess(0);
}

template <int I>
void standIn() {
    reportUnavailable(standInNames[I]);
}

template <int... I>
constexpr std::array<void (*)(), sizeof...(I)> makeStandIns(std::integer_sequence<int, I...>) {
    return {&standIn<I>...};
}
const std::array<void (*)(), kStandInCount> kStandIns = makeStandIns(std::make_integer_sequence<int, kStandInCount>());

[[noreturn]] void standInsExhausted() { reportUnavailable("(unnamed routine)"); }

}  // namespace

std::span<const NamedRoutine> internalRoutines() { return kInternalRoutines; }

void* findInternalRoutine(std::string_view name) {
    for (const NamedRoutine& r : kInternalRoutines)
        if (nameEqual(name, r.name)) return r.routine;
    return nullptr;
}

void* unavailableRoutine(const char* name) {
    for (int i = 0; i < standInsUsed; ++i)
        if (nameEqual(std::string_view(standInNames[i]), std::string_view(name))) return reinterpret_cast<void*>(kStandIns[i]);
    if (standInsUsed == kStandInCount) return reinterpret_cast<void*>(&standInsExhausted);
    standInNames[standInsUsed] = name;
    return reinterpret_cast<void*>(kStandIns[standInsUsed++]);
}

const char* unavailableRoutineName(const void* routine) {
    for (int i = 0; i < standInsUsed; ++i)
        if (reinterpret_cast<const void*>(kStandIns[i]) == routine) return standInNames[i];
    return nullptr;
}

}  // namespace rt
