// Grouping cursor: one output row per run of equal group-column values in its
// (sorted) input, or one row for all input rows without a group column.
// Aggregates: COUNT gives an integer, SUM, AVG, MIN and MAX a double, taking
// only smallint, integer, float and double values.
#pragma once

#include <memory>

#include "database/row_cursor.h"
#include "database/sql_ast.h"

namespace rt::db {

class SortCursor;

class GroupCursor : public RowCursor {
public:
    GroupCursor(std::unique_ptr<RowCursor> input, std::vector<SelectItem> visibleItems, int groupColumn);

    int columnCount() override { return int(items_.size()); }
    std::string columnName(int column) override { return input_->columnName(column); }
    bool columnValue(int column, Value& out) override;
    bool next() override;

private:
    // Takes one group's rows: where the sort holds them, without copying
    // values, or through the input's columns.
    void groupSortedRows();
    void groupRows();
    void addNumber(size_t output, double x);

    struct Output {
        int aggregate = kAggNone;
        int count = 0;
        int numbers = 0;  // values AVG has taken (NULLs and texts skipped)
        double value = 0;
        bool seen = false;
        Value plain;
    };
    std::unique_ptr<RowCursor> input_;
    SortCursor* sorted_;  // input_ when it is a sort, else nullptr
    std::vector<SelectItem> items_;
    std::vector<Output> outputs_;
    int groupColumn_;
    Value groupValue_, rowValue_;  // the group's value and a row's, encoded below to compare
    Bytes groupBytes_, rowBytes_;
    uint16_t groupType_ = 0;
    bool started_ = false;
    bool inputOnRow_ = false;
    bool onRow_ = false;
};

}  // namespace rt::db
