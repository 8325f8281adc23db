/*
 * Serves the column names and current-row cells of schema rows held in memory, with empty
 * placeholders for any position out of range.
 */
#include "schema_rows.h"

namespace odbcsource {

const std::string& SchemaRows::columnName(int32_t column) const {
    static const std::string none;
    return column >= 0 && column < columnCount() ? names_[size_t(column)] : none;
}

void SchemaRows::value(int32_t column, const void** bytes, int32_t* type, int32_t* length) const {
    static const Cell none;
    // Before the first next(), current_ is size_t(-1) and fails the row check, so the empty null
    // cell comes back.
    const Cell& cell =
        current_ < rows_.size() && column >= 0 && column < columnCount() ? rows_[current_][size_t(column)] : none;
    *bytes = cell.bytes.data();
    *type = cell.type;
    *length = int32_t(cell.bytes.size());
}

}  // namespace odbcsource
