// The statements every engine without its own statement operations runs
// through the same code: SELECT (validation, join, sort, group), UPDATE and
// DELETE, over any TableSource.
#pragma once

#include <memory>

#include "database/table_source.h"

namespace rt::db {

// Null with *error set for a parse or validation error; null with code 0 when
// an item cannot be resolved. sortBudget: the value bytes a sort keeps in
// memory (0: the sort's least).
std::unique_ptr<RowCursor> executeSelect(TableSource& source, const std::string& sql, SqlError* error,
                                         uint32_t sortBudget = 0);
std::unique_ptr<RowCursor> executeSelect(TableSource& source, SelectQuery& query, SqlError* error,
                                         uint32_t sortBudget = 0);

// UPDATE and DELETE walk one filtered single-table cursor. *rowsFailed tells
// that the cursor refused a change (the walk stops there).
SqlError executeUpdate(TableSource& source, const Statement& s, bool* rowsFailed = nullptr);
SqlError executeDelete(TableSource& source, const Statement& s, bool* rowsFailed = nullptr);

// The condition UPDATE and DELETE open their cursor with: comparisons keep the
// left column, the operator and the right side as literal text.
ConditionPtr singleTableCondition(const ConditionPtr& c);

}  // namespace rt::db
