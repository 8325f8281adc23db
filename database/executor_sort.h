// Sorting cursor (ORDER BY, and GROUP BY before grouping). Rows are taken into
// an in-memory list until a byte budget is spent; then the list is sorted and
// written out as a sorted run in a temporary file and the budget starts over.
// Runs of one merge level share one file.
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
    // Value bytes held in memory before rows go to runs: at least
    // kValueBudget, more with a larger page cache (budgetForCache).
    static constexpr uint32_t kValueBudget = 64000;
    static uint32_t budgetForCache(size_t cacheBytes) {
        const size_t share = cacheBytes / 32;  // rows in memory take about 7 times their value bytes
        return share > kValueBudget ? uint32_t(share > 0x40000000u ? 0x40000000u : share) : kValueBudget;
    }
    static constexpr size_t kMergeFanIn = 64;

    SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount,
               uint32_t budget = kValueBudget);

    int columnCount() override { return int(names_.size()) - hidden_; }
    std::string columnName(int column) override { return column >= 0 && column < int(names_.size()) ? names_[column] : ""; }
    bool columnValue(int column, Value& out) override;
    bool next() override;

    // How many runs were written to temporary files while sorting.
    int runsWritten() const { return runsWritten_; }

    // One input of a merge: a run, or the in-memory list.
    struct Source {
        SortRun* run = nullptr;
        size_t listPosition = 0;
        SortRow head;
        bool hasHead = false;
    };

private:
    struct Run {
        std::unique_ptr<SortRun> store;
        int level = 0;  // a run of level n holds the rows of kMergeFanIn^n lists
    };

    int compareRows(const SortRow& a, const SortRow& b) const;
    void take(SortRow row);
    void sortList();
    // Writes the list out as a run and merges equal runs; false leaves the list
    // in memory (no temporary file could be written).
    bool spill();
    // Merges the newest runs into one while kMergeFanIn of them share a level.
    void mergeFullLevels();
    // The run file of a level, made on first use; nullptr when no temporary
    // file can be made.
    RunFile* runFile(int level);
    // Sources merged through a heap of their indexes: the smallest head on
    // top and, on a tie, the newest (later) source.
    struct Merge {
        std::vector<Source> sources;
        std::vector<int> heap;
    };
    Source sourceOf(SortRun* run);  // nullptr: the list
    void startMerge(Merge& merge);
    // Takes the source whose head comes next off the heap (nullptr at the end);
    // once its head is used, refill moves it on and puts it back.
    Source* pop(Merge& merge);
    void refill(Merge& merge);
    auto rowOrder() const {
        return [this](const SortRow& a, const SortRow& b) { return compareRows(a, b); };
    }
    void startReading();
    void advance(Source& source);

    std::vector<SortKey> keys_;
    std::vector<int> tieColumns_;  // the columns that are not sort keys, in order
    std::vector<std::string> names_;
    int hidden_;
    uint32_t budget_;
    uint32_t budgetLeft_;
    bool spillFailed_ = false;
    int runsWritten_ = 0;
    std::vector<SortRow> list_;
    // One temporary file per merge level, holding that level's runs; declared
    // before the runs, which must go first.
    std::vector<std::unique_ptr<RunFile>> runFiles_;
    std::vector<Run> runs_;  // oldest first
    Merge result_;
    SortRow current_;
    bool onRow_ = false;
};

}  // namespace rt::db
