// Join cursor: a nested loop over the FROM tables in order. Each comparison of
// the WHERE tree is pushed down to the first table where it can be evaluated;
// inner tables are reopened, with conditions made from the current rows of
// the outer ones, for every outer row.
#pragma once

#include "database/table_source.h"

namespace rt::db {

class JoinCursor : public RowCursor {
public:
    JoinCursor(TableSource& source, const SelectQuery& query);

    int columnCount() override { return int(items_.size()) - (exposeHidden_ ? 0 : hidden_); }
    std::string columnName(int column) override;
    bool columnValue(int column, Value& out) override;
    bool next() override { return advance(0); }
    bool deleteRow() override;
    bool updateRow(const std::vector<ColumnChange>& changes) override;
    bool columnIdentity(int column, std::string& name, std::string& identity) override;
    // Sorting needs the hidden items (ORDER BY and GROUP BY columns) too.
    void exposeHidden() { exposeHidden_ = true; }
    // For each column, the first column bound to the same table column, whose
    // value it always repeats (a GROUP BY or ORDER BY item that is also selected).
    std::vector<int> repeatedColumns() const;

private:
    // A comparison leaf of an inner table's condition whose literal is a
    // column of an outer table's current row.
    struct Parameter {
        Condition* leaf;
        int op;  // the comparison; the leaf holds kOpNever while the outer value is NULL
        size_t table;
        std::string column;
        int position = -1;  // in the outer cursor's columns, found on first use
        const RowCursor* positionOf = nullptr;  // the cursor the position belongs to
    };
    struct Slot {
        TableRef ref;
        std::unique_ptr<RowCursor> cursor;
        // An inner table's cursor once it ran out, started over for the next
        // outer row instead of opening the table again.
        std::unique_ptr<RowCursor> spent;
        // The conditions pushed down to this table, made once; each outer row
        // writes its values into the parameter leaves (kept in `params`).
        bool prepared = false;
        ConditionPtr pushed;
        std::vector<Parameter> params;
    };
    struct BoundItem {
        SelectItem item;
        int table = -1;
        int position = -1;
    };

    bool advance(size_t k);
    bool openTable(size_t k);
    // The comparisons of node that table k can evaluate. One with a column
    // of an outer table becomes a parameter leaf in params, whose value each
    // outer row writes in (fillParameters); with params null it takes the
    // outer row's value now, and one whose column cannot be found is dropped.
    ConditionPtr pushedDown(size_t k, const ConditionPtr& node, std::vector<Parameter>* params);
    // Writes the current outer values into the slot's parameters; false when
    // one cannot be read (the condition is then pushed down with values).
    bool fillParameters(Slot& slot);
    bool currentText(size_t table, const std::string& column, std::string& text, bool* isNull);
    int tableIndex(const std::string& queryName) const;

    TableSource& source_;
    std::vector<Slot> slots_;
    std::vector<BoundItem> items_;
    int hidden_ = 0;
    ConditionPtr condition_;
    bool exposeHidden_ = false;
    Value parameterValue_;  // an outer value being written into a parameter, kept for its buffer
};

}  // namespace rt::db
