/*
 * Pairs each text name that the database classes use in their class tables with the address of the
 * routine it stands for, and hands the whole table out as a read-only span. Entries are cast to
 * untyped pointers, so whoever looks a name up must cast the address back to the routine's real
 * signature before calling it.
 */
#include "database/database_builtin_routines.h"

#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "database/scrollable_cursor.h"

namespace rt {
namespace {

// Each name appears once here; if one appeared twice, which address a lookup found would depend on
// how the registry searches.
const NamedRoutine kRoutines[] = {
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
    // (engine name, descriptor) -> a Database of a named data source, opened on
    // first use; for a class member that lets application code name its source.
    {"databaseOpenDataSource", reinterpret_cast<void*>(&databaseOpenDataSource)},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run of the program and the
// caller neither copies nor frees it.
std::span<const NamedRoutine> databaseBuiltinRoutines() { return kRoutines; }

}  // namespace rt
