// Sorting cursor (ORDER BY, and GROUP BY before grouping): reads its input to
// the end, orders the rows by the sort keys, then by all columns ascending.
// Integers compare numerically, texts byte by byte after case folding; other
// types are ordered by value, NULL first, mixed types by type code.
#pragma once

#include <memory>

#include "database/row_cursor.h"
#include "database/sql_ast.h"

namespace rt::db {

int compareValues(const Value& a, const Value& b);

class SortCursor : public RowCursor {
public:
    SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount);

    int columnCount() override { return int(names_.size()) - hidden_; }
    std::string columnName(int column) override { return column >= 0 && column < int(names_.size()) ? names_[column] : ""; }
    bool columnValue(int column, Value& out) override;
    bool next() override { return ++current_ < rows_.size(); }
    // All columns, hidden ones included (for grouping on top).
    int allColumns() const { return int(names_.size()); }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<Value>> rows_;
    size_t current_ = size_t(-1);
    int hidden_;
};

}  // namespace rt::db
