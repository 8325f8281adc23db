// Sorting cursor (ORDER BY, and GROUP BY before grouping). Rows are packed
// into one buffer (sort_row.h), each with an entry holding its first columns
// as words, until a byte budget is spent; then the entries are sorted (dealt
// into buckets first when the first column takes few values) and the rows
// written out as a sorted run in a temporary file, and the budget starts over.
// Runs of one merge level share one file. Whenever kMergeFanIn runs of the
// same size exist they are merged into one, so every row is rewritten only a
// logarithmic number of times; the result is read by merging the remaining
// runs and the list.
//
// Rows order by the sort keys, then by all columns ascending. Among rows that
// tie on every column the row taken later comes first, as if each row were
// inserted before the first row that is not smaller than it, and every merge
// prefers the newer source on a tie, so the order does not depend on where runs split.
// Integers compare numerically, texts byte by byte after case folding; other
// types are ordered by value, NULL first, mixed types by type code.
// The memory the rows lie in is kept for the next sort (sort_memory.h).
#pragma once

#include <functional>
#include <memory>

#include "database/row_cursor.h"
#include "database/sort_memory.h"
#include "database/sort_run.h"
#include "database/sql_ast.h"

namespace rt::db {

int compareValues(const Value& a, const Value& b);

class SortCursor : public RowCursor {
public:
    // Row bytes held in memory before rows go to runs: at least kValueBudget,
    // more with a larger page cache (budgetForCache).
    static constexpr uint32_t kValueBudget = 64000;
    static uint32_t budgetForCache(size_t cacheBytes) {
        // Rows in memory take their bytes and two entries each (one to deal
        // them into buckets), about twice their bytes: the sort holds about a
        // quarter of the cache at most.
        const size_t share = cacheBytes / 8;
        return share > kValueBudget ? uint32_t(share > 0x40000000u ? 0x40000000u : share) : kValueBudget;
    }
    static constexpr size_t kMergeFanIn = 64;

    // repeated: for each column, the first column that always holds the same
    // value (or none given); comparing such a column again is skipped.
    // onFailure is called once when a run cannot be read back: the cursor
    // then ends, and the caller reports the rows as incomplete.
    SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount,
               uint32_t budget = kValueBudget, const std::vector<int>& repeated = {},
               std::function<void()> onFailure = {});
    ~SortCursor() override;

    int columnCount() override { return int(names_.size()) - hidden_; }
    std::string columnName(int column) override { return column >= 0 && column < int(names_.size()) ? names_[column] : ""; }
    bool columnValue(int column, Value& out) override;
    bool next() override;
    // The current row's column where it lies, valid until the next move; false
    // when there is no such column or no current row.
    bool sortValue(int column, SortValue& out) const;
    // The current row as the sort holds it (sort_row.h), valid until the next
    // move; nullptr when there is none.
    const char* currentRow() const { return current_; }
    // Columns of a row, hidden ones included.
    int rowColumns() const { return int(names_.size()); }

    // How many runs were written to temporary files while sorting.
    int runsWritten() const { return runsWritten_; }

private:
    struct Head {
        const char* row = nullptr;
        SortEntry entry{};
    };
    // One input of a merge: a run, or the in-memory list.
    struct Source {
        SortRun* run = nullptr;
        size_t listPosition = 0;
        Head head;
        bool hasHead = false;
    };
    struct Run {
        std::unique_ptr<SortRun> store;
        int level = 0;  // a run of level n holds the rows of kMergeFanIn^n lists
    };
    // Sources merged through a heap of their indexes: the smallest head on
    // top and, on a tie, the newest (later) source.
    struct Merge {
        std::vector<Source> sources;
        std::vector<int> heap;
    };

    void take(std::unique_ptr<RowCursor> input);
    void sortList();
    // Writes the list out as a run and merges equal runs; false leaves the list
    // in memory (no temporary file could be written).
    bool spill();
    // Merges the newest runs into one while kMergeFanIn of them share a level.
    void mergeFullLevels();
    // The run file of a level, made on first use; nullptr when no temporary
    // file can be made.
    RunFile* runFile(int level);
    Source sourceOf(SortRun* run);  // nullptr: the list
    void startMerge(Merge& merge);
    // Takes the source whose head comes next off the heap (nullptr at the end);
    // once its head is used, refill moves it on and puts it back.
    Source* pop(Merge& merge);
    void refill(Merge& merge);
    void advance(Source& source);
    void startReading();
    // Once the last row is read: runs deleted, memory handed back.
    void finish();

    SortOrder order_;
    std::vector<std::string> names_;
    int hidden_;
    uint32_t budget_;
    uint32_t budgetLeft_;
    bool spillFailed_ = false;
    // Notes a run that could not be read back, once.
    void noteRunFailure();
    bool anyRunFailed() const;
    int runsWritten_ = 0;
    std::unique_ptr<SortMemory> memory_;  // the list: its rows and their entries
    // One temporary file per merge level, holding that level's runs; declared
    // before the runs, which must go first.
    std::vector<std::unique_ptr<RunFile>> runFiles_;
    std::vector<Run> runs_;  // oldest first
    Merge result_;
    bool merging_ = false;    // false: the result is the list alone, read in place
    bool refillDue_ = false;  // the top source's head was handed out
    std::function<void()> onFailure_;
    bool failed_ = false;  // a run could not be read back: no more rows
    size_t position_ = 0;     // next entry of the list when not merging
    const char* current_ = nullptr;
};

}  // namespace rt::db
