// Single-table cursor: walks one table's tree in key order, yielding the
// records for which a bound condition holds. Also the comparison rules of
// WHERE (per type, NULL never equal) and the LIKE pattern match.
#pragma once

#include <memory>

#include "database/row_cursor.h"
#include "database/sql_ast.h"
#include "database/tables.h"

namespace rt::db {

struct BoundCondition {
    int op = kOpEqual;
    std::string columnName;
    const ColumnSchema* column = nullptr;
    std::string literal;
    // The literal as the numeric comparisons read it, converted once.
    int32_t literalInteger = 0;
    double literalNumber = 0;
    std::unique_ptr<BoundCondition> left, right;
};

// Byte-exact match: '_' one character, '%' any run.
bool likeMatch(std::string_view text, std::string_view pattern);
// One comparison of a column value against a literal.
bool compareValue(const Value& v, int op, const std::string& literal);
// One key column of a row's identity as column=literal, in the form a WHERE
// clause reads back (NULL as "column=" alone); false for a type that has none.
bool identityPart(const ColumnSchema& column, const Value& v, std::string& out);

class TableCursor : public RowCursor {
public:
    // Null when the table, a requested column or a condition column is unknown.
    static std::unique_ptr<TableCursor> open(Tables& tables, const std::string& table,
                                             const std::vector<std::string>& columns, const Condition* condition);
    ~TableCursor() override;
    // Starts over before the first row with a new condition, as opening the
    // table again would, keeping the tree and columns; false when the table
    // changed since it was opened (the caller then opens it anew).
    bool restart(const Condition* condition) override;

    int columnCount() override { return int(columns_.size()); }
    std::string columnName(int column) override;
    bool columnValue(int column, Value& out) override;
    bool next() override;
    bool deleteRow() override;
    bool updateRow(const std::vector<ColumnChange>& changes) override;
    bool columnIdentity(int column, std::string& name, std::string& identity) override;
    bool close();

private:
    TableCursor(Tables& tables, std::shared_ptr<const TableSchema> schema)
        : tables_(tables), schema_(std::move(schema)) {}
    bool evaluate(const BoundCondition* c);
    void findSeekKey();
    bool present();

    Tables& tables_;
    // The table as it was when the cursor opened: adding a column or a rollback
    // reloads the schema cache, and the cursor's columns must stay put.
    const std::shared_ptr<const TableSchema> schema_;
    std::vector<const ColumnSchema*> columns_;
    std::unique_ptr<BoundCondition> condition_;
    std::unique_ptr<BTreeCursor> tree_;
    bool onRow_ = false;
    Bytes seekKey_;  // key prefix every matching row starts with, or empty to walk all
    bool sought_ = false;
    bool closed_ = true;  // until open has the tree: a half-made cursor closes nothing
    uint32_t generation_ = 0;  // of the schema cache when last checked
};

}  // namespace rt::db
