// Tables and schema: user tables described in "sys$tables" and "sys$fields",
// the schema cache, creating tables and columns, and rows from text values.
// Failures land in the engine's error state (codes 2000 to 2006).
#pragma once

#include <list>
#include <utility>

#include "database/catalog.h"
#include "database/long_values.h"
#include "database/schema.h"

namespace rt::db {

using NamedText = std::pair<std::string, std::string>;  // column name, value text
using NamedValue = std::pair<std::string, Value>;       // column name, value of the column's type

class Tables {
public:
    Tables(PageStore& store, Catalog& catalog, LongValues& longValues, EngineError& error)
        : store_(store), catalog_(catalog), longValues_(longValues), error_(error) {}

    bool createSystemTables();
    // Reads every table's schema from the system tables.
    bool loadAll();
    // Empties the cache (the file was closed): no table is known until loadAll.
    void forget() {
        ++generation_;
        schemas_.clear();
    }
    TableSchema* find(std::string_view name);
    TableSchema* findId(uint32_t id);
    const std::list<TableSchema>& all() const { return schemas_; }
    // Counts reloads of the whole cache (open, rollback), after which tables may be gone.
    uint32_t generation() const { return generation_; }

    bool createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                     const std::vector<uint8_t>& primaryKey);
    bool addColumn(const std::string& table, const ColumnDefinition& column);
    bool insertFromText(const std::string& table, const std::vector<NamedText>& values);
    // A row of values already of their columns' types (a long value's bytes in
    // its text), for values no text converts to, such as a NaN double.
    bool insertValues(const std::string& table, const std::vector<NamedValue>& values);
    // Replaces the cursor's current record: changed columns from text, the rest kept.
    bool replaceFromText(BTreeCursor& cursor, const TableSchema& table,
                         const std::vector<std::pair<uint8_t, std::string>>& changes);

    // A cursor over a table's tree, ordered by its key.
    std::unique_ptr<BTreeCursor> openTree(const TableSchema& table);
    std::unique_ptr<BTreeCursor> openSystemTree(const char* name, std::vector<uint8_t> keyColumns);
    // Converts text by a column's type; false with the error set.
    bool convert(const ColumnSchema& column, const std::string& text, Value& out);
    // Reads a column, fetching a long value's bytes into text.
    bool readValue(const uint8_t* entry, uint32_t length, const ColumnSchema& column, Value& out);

private:
    template <typename Named, typename ValueOf>
    bool insertRow(const std::string& table, const std::vector<Named>& values, ValueOf valueOf);
    bool loadSchema(uint32_t id, const std::string& name);
    bool insertSystemRow(const char* table, std::vector<uint8_t> keyColumns, std::vector<Field> fields, bool unique);
    bool failDamaged();

    PageStore& store_;
    Catalog& catalog_;
    LongValues& longValues_;
    EngineError& error_;
    std::list<TableSchema> schemas_;  // newest first
    uint32_t generation_ = 0;
};

}  // namespace rt::db
