// The common cursor operations every result of the executor offers: the
// single-table cursor, the join, the sorting and the grouping cursors.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "database/record_codec.h"

namespace rt::db {

struct Condition;

using ColumnChange = std::pair<int, std::string>;  // 0-based column, new value text

class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual int columnCount() = 0;
    virtual std::string columnName(int column) = 0;
    // NULL gives type 0; false when the column does not exist or no row is current.
    virtual bool columnValue(int column, Value& out) = 0;
    // Moves to the next row; false at the end.
    virtual bool next() = 0;
    virtual bool deleteRow() { return false; }
    virtual bool updateRow(const std::vector<ColumnChange>&) { return false; }
    // For the current row: "table!column" and the primary-key condition that
    // selects the row (empty for a table without key); false when unknown.
    virtual bool columnIdentity(int, std::string&, std::string&) { return false; }
    // Starts over before the first row with a new condition, as opening the
    // table again would (a join's inner table, once per outer row); false
    // when the cursor cannot, and the caller opens the table anew.
    virtual bool restart(const Condition*) { return false; }
};

}  // namespace rt::db
