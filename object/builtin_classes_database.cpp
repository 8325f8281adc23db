// The database classes: databases, cursors and their fields, records, and the
// scrollable cursor that serves lists.
#include "object/builtin_class_spec.h"

namespace rt {
namespace {

using namespace params;

// Three views of the database's error state, each read through its own getter, with no setters.
constexpr PropertySpec kDatabaseProperties[] = {
    {"Error", "Boolean", "databaseErrorGetter", nullptr, 0, 0},
    {"ErrorCode", "Integer", "databaseErrorCodeGetter", nullptr, 0, 0},
    {"ErrorMessage", "String", "databaseErrorStringGetter", nullptr, 0, 0},
};
// One SQL text, shared by SQLExecute and SQLSelect.
constexpr ParameterSpec kStatement[] = {{"statement", "String"}};
// The table name first, then the record to insert.
constexpr ParameterSpec kInsertRecordParams[] = {{"table", "String"}, {"record", "DatabaseRecord"}};
constexpr ParameterSpec kTable[] = {{"table", "String"}};
// TableSchema takes nothing, while FieldSchema needs the table name. Property takes a name through
// the shared kName list.
constexpr MethodSpec kDatabaseMethods[] = {
    {"SQLExecute", "databaseSQLExecute", kStatement},
    {"SQLSelect", "databaseSQLSelect", kStatement},
    {"InsertRecord", "databaseInsertRecord", kInsertRecordParams},
    {"TableSchema", "databaseTableSchema", kNoParams},
    {"FieldSchema", "databaseFieldSchema", kTable},
    {"Commit", "databaseCommit", kNoParams},
    {"Rollback", "databaseRollback", kNoParams},
    {"Property", "getDatabaseProperty", kName},
};

// BOF, EOF and FieldCount have getters only.
constexpr PropertySpec kCursorProperties[] = {
    {"BOF", "Boolean", "cursorBOFGetter", nullptr, 0, 0},
    {"EOF", "Boolean", "cursorEOFGetter", nullptr, 0, 0},
    {"FieldCount", "Integer", "cursorFieldCount", nullptr, 0, 0},
};
// A field is found either by name through kName or by position through kIndex. Edit and Update
// take no parameters.
constexpr MethodSpec kCursorMethods[] = {
    {"MoveNext", "cursorMoveNext", kNoParams},
    {"Field", "cursorGetFieldByName", kName},
    {"IdxField", "cursorGetFieldByIndex", kIndex},
    {"DeleteRecord", "cursorDeleteRecord", kNoParams},
    {"Edit", "cursorEdit", kNoParams},
    {"Update", "cursorUpdate", kNoParams},
    {"Close", "cursorClose", kNoParams},
};

// Only StringValue has a setter; Name and NativeValue are read-only.
constexpr PropertySpec kCursorFieldProperties[] = {
    {"Name", "String", "cursorFieldNameGetter", nullptr, 0, 0},
    {"StringValue", "String", "cursorFieldStringValueGetter", "cursorFieldStringValueSetter", 0, 0},
    {"NativeValue", "String", "cursorFieldNativeValueGetter", nullptr, 0, 0},
};
constexpr MethodSpec kCursorFieldMethods[] = {
    {"getString", "databaseCursorFieldGetString", kNoParams},
    {"setString", "databaseCursorFieldSetString", kStringValue},
};
// Goes into the class table's interface slot, alongside the getString and setString methods above.
constexpr const char* kCursorFieldInterfaces[] = {"StringProvider"};

// Column, like the MemoryBlock methods, has a fourth member naming the routine for the assignment
// form, so a record column can be both read and assigned by name.
constexpr MethodSpec kRecordMethods[] = {
    {"Column", "getDatabaseRecordColumn", kName, "setDatabaseRecordColumn"},
    {"FieldCount", "databaseRecordFieldCount", kNoParams},
    {"getIndString", "databaseRecordGetIndString", kIndex},
};
constexpr const char* kRecordInterfaces[] = {"tupleInterface"};

// The one argument is an existing DatabaseCursor.
constexpr ParameterSpec kScrollableCursorParams[] = {{"cursor", "DatabaseCursor"}};
// The constructor is exposed as a method named like the class and routed to
// scrollableCursorConstructor. The class table's constructor slot for ScrollableCursor stays null.
constexpr MethodSpec kScrollableCursorMethods[] = {
    {"ScrollableCursor", "scrollableCursorConstructor", kScrollableCursorParams},
    {"GetCount", "scrollableCursorGetCount", kNoParams},
    {"GetRow", "scrollableCursorGetRow", kIndex},
};
constexpr const char* kScrollableCursorInterfaces[] = {"listDataProvider"};

// Five classes, none with a superclass, all entered in the dictionary and each with a destructor
// routine.
constexpr ClassSpec kDatabaseClasses[] = {
    {"Database", nullptr, 52, nullptr, kDatabaseProperties, kDatabaseMethods, {}, {}, kInDictionary, nullptr, "databaseDestructor"},
    {"DatabaseCursor", nullptr, 48, nullptr, kCursorProperties, kCursorMethods, {}, {}, kInDictionary, nullptr, "databaseCursorDestructor"},
    {"DatabaseCursorField", nullptr, 32, nullptr, kCursorFieldProperties, kCursorFieldMethods, {}, kCursorFieldInterfaces, kInDictionary, nullptr, "databaseCursorFieldDestructor"},
    {"DatabaseRecord", nullptr, 28, nullptr, {}, kRecordMethods, {}, kRecordInterfaces, kInDictionary, nullptr, "databaseRecordDestructor"},
    {"ScrollableCursor", nullptr, 40, nullptr, {}, kScrollableCursorMethods, {}, kScrollableCursorInterfaces, kInDictionary, nullptr, "scrollableCursorDestructor"},
};

}  // namespace

// Returns a view over that static table.
std::span<const ClassSpec> databaseClassSpecs() { return kDatabaseClasses; }

}  // namespace rt
