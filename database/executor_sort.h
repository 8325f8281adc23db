// Sorting cursor (ORDER BY, and GROUP BY before grouping). Rows are taken into
// an in-memory list until a byte budget is spent; then the list is sorted and
// written out as a sorted run in a temporary file and the budget starts over.
// Whenever kMergeFanIn runs of the same size exist they are merged into one, so
// every row is rewritten only a logarithmic number of times; the result is read
// by merging the remaining runs and the list.
//
// Rows order by the sort keys, then by all columns ascending. Among rows that
// tie on every column the row taken later comes first, as if each row were
// inserted before the first row that is not smaller than it, and every merge
// prefers the newer source on a tie, so the order does not depend on where runs split.
// Integers compare numerically, texts byte by byte after case folding; other
// types are ordered by value, NULL first, mixed types by type code.
#pragma once

#include <memory>

#include "database/row_cursor.h"
#include "database/sort_run.h"
#include "database/sql_ast.h"

namespace rt::db {

int compareValues(const Value& a, const Value& b);

class SortCursor : public RowCursor {
public:
    static constexpr uint32_t kValueBudget = 64000;
    static constexpr size_t kMergeFanIn = 8;

    SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount,
               uint32_t budget = kValueBudget);

    int columnCount() override { return int(names_.size()) - hidden_; }
    std::string columnName(int column) override { return column >= 0 && column < int(names_.size()) ? names_[column] : ""; }
    bool columnValue(int column, Value& out) override;
    bool next() override;

    // How many runs were written to temporary files while sorting.
    int runsWritten() const { return runsWritten_; }

private:
    struct Run {
        std::unique_ptr<SortRun> store;
        int level = 0;  // a run of level n holds the rows of kMergeFanIn^n lists
    };
    // One input of the final merge: a run, or the in-memory list.
    struct Source {
        SortRun* run = nullptr;
        size_t listPosition = 0;
        SortRow head;
        bool hasHead = false;
    };

    int compareRows(const SortRow& a, const SortRow& b) const;
    void take(SortRow row);
    void sortList();
    // Writes the list out as a run and merges equal runs; false leaves the list
    // in memory (no temporary file could be written).
    bool spill();
    // Merges the newest runs into one while kMergeFanIn of them share a level.
    void mergeFullLevels();
    Source sourceOf(SortRun* run);  // nullptr: the list
    Source* smallest(std::vector<Source>& sources);
    void startReading();
    void advance(Source& source);

    std::vector<SortKey> keys_;
    std::vector<std::string> names_;
    int hidden_;
    uint32_t budget_;
    uint32_t budgetLeft_;
    bool spillFailed_ = false;
    int runsWritten_ = 0;
    std::vector<SortRow> list_;
    std::vector<Run> runs_;  // oldest first
    std::vector<Source> sources_;
    SortRow current_;
    bool onRow_ = false;
};

}  // namespace rt::db
