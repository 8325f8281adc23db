// The database entry points (C linkage) for the runtime's own callers and tests.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

extern "C" {
// Both take a FolderItem, and one without a path means the application's folder. On failure they
// give a failed Database with code 100; newMORXDatabase creates the file and openMORXDatabase
// opens an existing one.
ObjectInstance* newMORXDatabase(ObjectInstance* folderItem);
ObjectInstance* openMORXDatabase(ObjectInstance* folderItem);
void databaseSQLExecute(ObjectInstance* database, StringValue* sql);
ObjectInstance* databaseSQLSelect(ObjectInstance* database, StringValue* sql);
void databaseInsertRecord(ObjectInstance* database, StringValue* table, ObjectInstance* record);
// Both give null when the engine lacks the schema operation asked for.
ObjectInstance* databaseTableSchema(ObjectInstance* database);
ObjectInstance* databaseFieldSchema(ObjectInstance* database, StringValue* table);
void databaseCommit(ObjectInstance* database);
void databaseRollback(ObjectInstance* database);
StringValue* getDatabaseProperty(ObjectInstance* database, StringValue* name);
// The getters take a property index that they ignore; Error is nonzero exactly when ErrorCode is.
int32_t databaseErrorGetter(ObjectInstance* database, int32_t param);
int32_t databaseErrorCodeGetter(ObjectInstance* database, int32_t param);
StringValue* databaseErrorStringGetter(ObjectInstance* database, int32_t param);

void cursorMoveNext(ObjectInstance* cursor);
ObjectInstance* cursorGetFieldByName(ObjectInstance* cursor, StringValue* name);
// Field indexes are one-based.
ObjectInstance* cursorGetFieldByIndex(ObjectInstance* cursor, int32_t n);
// Both read as true for an object that is not a cursor.
int32_t cursorBOFGetter(ObjectInstance* cursor, int32_t param);
int32_t cursorEOFGetter(ObjectInstance* cursor, int32_t param);
int32_t cursorFieldCount(ObjectInstance* cursor, int32_t param);
// Does nothing at EOF or when the cursor's engine offers no delete operation.
void cursorDeleteRecord(ObjectInstance* cursor);
void cursorEdit(ObjectInstance* cursor);
void cursorUpdate(ObjectInstance* cursor);
void cursorClose(ObjectInstance* cursor);

StringValue* cursorFieldStringValueGetter(ObjectInstance* field, int32_t param);
void cursorFieldStringValueSetter(ObjectInstance* field, int32_t param, StringValue* value);
StringValue* databaseCursorFieldGetString(ObjectInstance* field);
void databaseCursorFieldSetString(ObjectInstance* field, StringValue* value);
StringValue* cursorFieldNameGetter(ObjectInstance* field, int32_t param);
// The column's raw bytes as a string, or null when the cursor is off a row or the value is empty.
StringValue* cursorFieldNativeValueGetter(ObjectInstance* field, int32_t param);

StringValue* getDatabaseRecordColumn(ObjectInstance* record, StringValue* name);
void setDatabaseRecordColumn(ObjectInstance* record, StringValue* name, StringValue* value);

// Both check the plug-in's operation table first. A refused Database carries the reason as its
// error, while a refused cursor comes back null.
ObjectInstance* MORXdbDatabaseFromDBDatabase(void* engine, void* const* ops);
ObjectInstance* MORXdbCursorFromDBCursor(void* engine, void* const* ops);
// The plug-in layer clears the runtime-owned word of registered tables.
void PluginRegisterDBEngine(void* engineTable);
void PluginRegisterDBCursor(void* cursorTable);
// Sets a code and message that the Database's error getters report in place of the engine's.
void MORXDatabaseSetError(ObjectInstance* database, int32_t code, StringValue* message);

// A Database of a named engine (a plug-in's data source, or "morxdb"), opened
// on first use: a built-in routine for applications that name their source in code.
ObjectInstance* databaseOpenDataSource(StringValue* engine, StringValue* descriptor);
}
