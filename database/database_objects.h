// The Database, DatabaseCursor, DatabaseCursorField and DatabaseRecord
// objects: their instance fields, creation, opening on first use, the error
// properties, and the cursor's field values. Every engine, the built-in one
// included, is reached through its operation tables (engine_operations.h).
#pragma once

#include <string>
#include <string_view>

#include "database/engine_operations.h"

namespace rt::db {

// Fields after the object header (byte 24 on).
struct DatabaseFields {
    void* engine;             // engine database handle, or null
    OperationTable ops;       // engine operation table, or null
    StringValue* descriptor;  // for opening on first use: engine descriptor bytes
    int32_t valueA, valueB;   // the project item's two words, kept for the engine
    int32_t errorCode;        // own error, 0 = none
    StringValue* errorMessage;
};
static_assert(24 + sizeof(DatabaseFields) == 52);

struct CursorFields {
    void* engine;  // engine cursor handle, null once closed
    OperationTable ops;
    ObjectInstance* database;  // counted, may be nil
    int32_t moveNextCount;
    uint8_t eof, bof, edit, reserved;
    DBColumnChange* pending;  // newest first
};
static_assert(24 + sizeof(CursorFields) == 48);

struct CursorFieldFields {
    ObjectInstance* cursor;  // counted
    int32_t column;          // 0-based
};
static_assert(24 + sizeof(CursorFieldFields) == 32);

struct RecordFields {
    DBNamedValue* entries;  // newest first
};
static_assert(24 + sizeof(RecordFields) == 28);

template <typename T>
T* fieldsOf(ObjectInstance* o) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(o) + 24);
}

// Whether the object is an instance of the named built-in class (nil is not).
bool isDatabase(ObjectInstance* o);
bool isCursor(ObjectInstance* o);
bool isCursorField(ObjectInstance* o);
bool isDatabaseRecord(ObjectInstance* o);

// ---- Database ----
// A new Database holding the engine handle and table; nil for a null handle.
ObjectInstance* newDatabaseObject(void* engine, OperationTable ops);
// A Database without engine whose own error is set.
ObjectInstance* newFailedDatabase(int32_t code, const char* message);
// A Database to be opened on first use from descriptor bytes (project items).
ObjectInstance* newDeferredDatabase(std::string_view descriptor, int32_t valueA, int32_t valueB);
// The engine of a database file, or of the server the database mapping sends
// the file to (database_mapping.h): false with *message set (code 100).
bool openFileEngine(const std::string& path, bool create, void** engine, OperationTable* ops, std::string* message);
// Opens a deferred engine; false when there is no engine to use.
bool ensureOpen(ObjectInstance* database);
void setOwnError(ObjectInstance* database, int32_t code, std::string_view message);
void clearOwnError(ObjectInstance* database);
int32_t databaseErrorCode(ObjectInstance* database);

// Registered named engines (the plug-ins' data sources). The opener calls the
// factory of the data source of that name with the engine's descriptor (the
// bytes after the name) and the Database being opened, and returns what the
// factory returns; *known is false when no data source has that name.
using NamedEngineOpener = ObjectInstance* (*)(std::string_view name, StringValue* descriptor,
                                              ObjectInstance* database, bool* known);
void setNamedEngineOpener(NamedEngineOpener opener);
// A Database of the named engine, opened on first use ("morxdb": the built-in
// engine, descriptor as in a project item).
ObjectInstance* newNamedDatabase(std::string_view engine, std::string_view descriptor);

// What an engine operation returned where a DatabaseCursor belongs: the cursor
// (the caller owns it, tied to the Database), or nil with the Database's
// error set when the engine handed back something else or a cursor table
// was refused.
ObjectInstance* acceptEngineCursor(ObjectInstance* database, ObjectInstance* result, const char* operation);
// Own error code of a refused plug-in operation table or result.
constexpr int32_t kErrRefusedPlugin = 101;
// Own error code when an engine cannot change the rows a statement or Update asks for.
constexpr int32_t kErrEngineRefused = 209;
// The reason the last plug-in cursor table was refused (then forgotten).
std::string takeCursorRefusal();
void noteCursorRefusal(std::string reason);

// ---- DatabaseCursor ----
// Number text of a float or double field: the runtime's Str (7 significant
// digits, fixed between 1e-05 and 1e6, trailing zeros dropped).
std::string cursorNumberText(double x);
// A new cursor moved onto its first row (BOF = the resulting EOF); nil for a null handle.
ObjectInstance* newCursorObject(void* engine, OperationTable ops, ObjectInstance* database);
void cursorMoveNextImpl(ObjectInstance* cursor);
int32_t cursorColumnCount(ObjectInstance* cursor);
std::string cursorColumnName(ObjectInstance* cursor, int32_t column);
// StringValue get of a column (nil at BOF, EOF or without the value operation).
StringValue* cursorStringValue(ObjectInstance* cursor, int32_t column);
void cursorSetPending(ObjectInstance* cursor, int32_t column, StringValue* value);
void cursorCloseImpl(ObjectInstance* cursor);
void cursorUpdateImpl(ObjectInstance* cursor);

// ---- DatabaseRecord ----
ObjectInstance* newDatabaseRecord();
void recordSetColumn(ObjectInstance* record, StringValue* name, StringValue* value);
// Appends at the end of the list (GetRow builds records in column order).
void recordAppend(ObjectInstance* record, std::string_view name, StringValue* value);

// The built-in engine's executor for runtime-parsed statements.
void runStatement(ObjectInstance* database, StringValue* sql);
ObjectInstance* runSelect(ObjectInstance* database, StringValue* sql);

}  // namespace rt::db

// Destructors and methods that are not entry points (found by name).
extern "C" {
void databaseDestructor(ObjectInstance* o, ClassRecord*);
void databaseCursorDestructor(ObjectInstance* o, ClassRecord*);
void databaseCursorFieldDestructor(ObjectInstance* o, ClassRecord*);
void databaseRecordDestructor(ObjectInstance* o, ClassRecord*);
int32_t databaseRecordFieldCount(ObjectInstance* record);
StringValue* databaseRecordGetIndString(ObjectInstance* record, int32_t n);
}
