// The built-in engine behind its operation tables: the engine handle that
// newMORXDatabase and openMORXDatabase attach, and the cursor handles over
// the executor's results and the schema queries. The engine words call a
// TableEngine, which the server-backed engine (server_engine.h) is too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/engine_operations.h"

namespace rt::db {

// An engine whose tables the runtime's parser and executor work on: what
// the engine words ask of a handle.
class TableEngine {
public:
    virtual ~TableEngine() = default;
    virtual std::vector<std::string> tableNames() = 0;
    virtual const TableSchema* findTable(std::string_view name) = 0;
    virtual void createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                             const std::vector<uint8_t>& key) = 0;
    virtual void addColumn(const std::string& table, const ColumnDefinition& column) = 0;
    virtual void insertRecord(const std::string& table, const std::vector<NamedText>& values) = 0;
    virtual std::unique_ptr<RowCursor> openTableCursor(const std::string& table, const std::vector<std::string>& columns,
                                                       const Condition* condition) = 0;
    virtual int lastErrorCode() = 0;
    virtual std::string lastErrorMessage() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// Engine words 2, 3, 4, 7, 8, 9, 11, 13, 14, 15, 16 over TableEngine
// handles: the built-in engine's table, and the same words in a table of
// their own for server-backed handles (so the runtime tells them apart).
OperationTable builtinEngineTable();
OperationTable serverEngineTable();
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

// Wraps an executor cursor into a DatabaseCursor of the given Database. With
// reportRefusals (rows over another engine's tables) a change the rows refuse
// sets the Database's error kErrEngineRefused.
ObjectInstance* wrapRowCursor(std::unique_ptr<RowCursor> rows, ObjectInstance* database, bool schemaCursor,
                              bool reportRefusals = false);

}  // namespace rt::db
