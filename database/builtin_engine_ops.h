// The built-in engine behind its operation tables: the engine handle that
// newMORXDatabase and openMORXDatabase attach, and the cursor handles over
// the executor's results and the schema queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/engine_operations.h"

namespace rt::db {

// Engine words 2, 3, 4, 7, 8, 9, 11, 13, 14, 15, 16.
OperationTable builtinEngineTable();
// Cursor words 2, 3, 4, 6, 7, 8, 9, 11, 12 (query and table cursors).
OperationTable builtinCursorTable();
// Cursor words 2, 3, 4, 6, 7, 8 (schema cursors).
OperationTable builtinSchemaCursorTable();

// A new built-in engine handle on a created or opened file; null with
// *message set ("Unable to create database", "Unable to open database file").
void* createBuiltinEngine(const std::string& path, bool create, const char** message);
// The engine behind a handle of the built-in table.
DatabaseEngine* builtinEngine(void* handle);

// Schema cursors as the built-in engine gives them: table names in folded
// name order ("TableName"), and a table's columns ("ColumnName", "FieldType",
// "IsPrimary", "AllowNull").
ObjectInstance* tableSchemaCursor(std::vector<std::string> names);
ObjectInstance* fieldSchemaCursor(const TableSchema& table);
// The parser's structures from the C records of the engine operations.
ColumnDefinition definitionOf(const DBColumnDefinition* d);
ConditionPtr conditionOf(const DBCondition* c);

// Wraps an executor cursor into a DatabaseCursor of the given Database. With
// reportRefusals (rows over another engine's tables) a change the rows refuse
// sets the Database's error kErrEngineRefused.
ObjectInstance* wrapRowCursor(std::unique_ptr<RowCursor> rows, ObjectInstance* database, bool schemaCursor,
                              bool reportRefusals = false);

}  // namespace rt::db
