// The built-in database engine as the layer above sees it: one open file,
// its tables, statements from SQL text and cursors over query results.
//
// Parse errors (codes 200 to 208) come back from execute and select for the
// Database object to show as its own error; storage and table failures leave
// the engine's last error (codes 2000 to 2008).
//
// Every operation holds the file (page_store.h) while it runs, and a cursor
// it hands out holds it until the cursor reaches its end or is closed; when
// another program committed in between, what the catalog and the schema
// cache found in pages is read again first.
#pragma once

#include <memory>

#include "database/catalog.h"
#include "database/executor_scan.h"
#include "database/long_values.h"
#include "database/page_store.h"
#include "database/sql_ast.h"
#include "database/table_source.h"
#include "database/tables.h"

namespace rt::db {

class DatabaseEngine : public TableSource {
public:
    DatabaseEngine() : catalog_(store_), longValues_(store_, catalog_), tables_(store_, catalog_, longValues_, error_) {}
    ~DatabaseEngine() override { close(); }

    // Code 100 failures: "Unable to create database", "Unable to open database file".
    bool create(const std::string& path);
    bool open(const std::string& path);
    void close();

    SqlError execute(const std::string& sql);
    // Null with *error set for a parse or validation error; null with code 0 when a
    // table's cursor cannot be opened.
    std::unique_ptr<RowCursor> select(const std::string& sql, SqlError* error);

    bool createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                     const std::vector<uint8_t>& primaryKey);
    bool addColumn(const std::string& table, const ColumnDefinition& column);
    bool insertRecord(const std::string& table, const std::vector<NamedText>& values);
    bool insertValues(const std::string& table, const std::vector<NamedValue>& values);
    std::unique_ptr<RowCursor> openTableCursor(const std::string& table, const std::vector<std::string>& columns,
                                               const Condition* condition);
    // The schema cache as the file has it now (another program may have added tables).
    Tables& currentTables();
    // The executor's view of the engine: table cursors and "*" column order.
    std::unique_ptr<RowCursor> openTable(const std::string& table, const std::vector<std::string>& columns,
                                         const Condition* condition) override;
    bool tableColumns(const std::string& table, std::vector<std::string>& names) override;
    void temporaryFileFailed() override;
    bool commit();
    bool rollback();

    // A damaged page or a failing file met by a query shows here too.
    int lastErrorCode() {
        reportStoreTrouble();
        return error_.code;
    }
    const std::string& lastErrorMessage() {
        reportStoreTrouble();
        return error_.message;
    }
    void clearLastError() { error_.set(0, ""); }
    Tables& tables() { return tables_; }
    PageStore& store() { return store_; }

private:
    class Access;
    class HeldRows;
    std::unique_ptr<RowCursor> held(std::unique_ptr<RowCursor> rows);
    bool checkDamage();
    void reportStoreTrouble() {
        if (store_.damaged() || store_.ioFailed() || store_.busy()) checkDamage();
    }
    SqlError runUpdate(const Statement& s);
    SqlError runDelete(const Statement& s);

    PageStore store_;
    bool schemaStale_ = false;  // the schema cache must be read again
    Catalog catalog_;
    EngineError error_;
    LongValues longValues_;
    Tables tables_;
};

}  // namespace rt::db
