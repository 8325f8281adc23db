#include "database/executor_sort.h"

#include <algorithm>

#include "database/text_values.h"

namespace rt::db {

namespace {
bool isInteger(const Value& v) { return v.type == kTypeSmallInt || v.type == kTypeInteger; }
bool isText(const Value& v) { return v.type == kTypeVarChar || v.type == kTypeForeignText; }
template <typename T> int three(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

int compareValues(const Value& a, const Value& b) {
    if (isInteger(a) && isInteger(b)) return three(a.integer, b.integer);
    if (isText(a) && isText(b)) return foldedCompare(a.text, b.text);
    if (a.type != b.type) return three(a.type, b.type);
    switch (a.type) {
    case kTypeFloat: case kTypeDouble: return three(a.real, b.real);
    case kTypeDate: case kTypeTime:
        for (int i = 0; i < 3; ++i)
            if (int c = three(a.parts[i], b.parts[i])) return c;
        return 0;
    case kTypeBoolean: return three(a.integer, b.integer);
    default: return a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
    }
}

SortCursor::SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount, uint32_t budget)
    : keys_(std::move(keys)), hidden_(hiddenCount), budget_(budget), budgetLeft_(budget) {
    const int n = input->columnCount();
    for (int i = 0; i < n; ++i) names_.push_back(input->columnName(i));
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [n](const SortKey& k) { return k.column < 0 || k.column >= n; }),
                keys_.end());
    for (int i = 0; i < n; ++i)
        if (std::none_of(keys_.begin(), keys_.end(), [i](const SortKey& k) { return k.column == i; })) tieColumns_.push_back(i);
    while (input->next()) {
        SortRow row(n);
        for (int i = 0; i < n; ++i) input->columnValue(i, row[i]);
        take(std::move(row));
    }
    // The input's engine cursors close here rather than with this cursor.
    input.reset();
    sortList();
    startReading();
}

int SortCursor::compareRows(const SortRow& a, const SortRow& b) const {
    for (const SortKey& k : keys_)
        if (int c = compareValues(a[k.column], b[k.column])) return k.descending ? -c : c;
    // All columns in order; the key columns, equal by now, are passed over.
    for (int i : tieColumns_)
        if (int c = compareValues(a[i], b[i])) return c;
    return 0;
}

void SortCursor::take(SortRow row) {
    const uint32_t size = sortRowSize(row);
    if (size > budgetLeft_ && !list_.empty() && !spillFailed_ && spill()) budgetLeft_ = budget_;
    budgetLeft_ -= std::min(size, budgetLeft_);
    list_.push_back(std::move(row));
}

void SortCursor::sortList() {
    // The order of inserting each row before the first row that is not smaller
    // than it, without moving the list on every insertion: newest first among
    // tied rows, found by a stable sort of the rows in reverse arrival order.
    std::reverse(list_.begin(), list_.end());
    std::stable_sort(list_.begin(), list_.end(), [this](const SortRow& a, const SortRow& b) { return compareRows(a, b) < 0; });
}

bool SortCursor::spill() {
    sortList();
    RunFile* file = runFile(0);
    auto run = file ? std::make_unique<SortRun>(*file) : nullptr;
    bool ok = run != nullptr;
    for (size_t i = 0; ok && i < list_.size(); ++i) ok = run->append(list_[i]);
    if (!ok || !run->finishWriting()) {
        // Keep sorting in memory rather than lose rows; tied rows go back to
        // arrival order for the final sort.
        spillFailed_ = true;
        std::reverse(list_.begin(), list_.end());
        return false;
    }
    ++runsWritten_;
    list_.clear();
    runs_.push_back({std::move(run), 0});
    mergeFullLevels();
    return true;
}

RunFile* SortCursor::runFile(int level) {
    if (size_t(level) >= runFiles_.size()) runFiles_.resize(level + 1);
    auto& file = runFiles_[level];
    if (!file) {
        file = std::make_unique<RunFile>();
        if (!file->file.createTemporary()) {
            file.reset();
            return nullptr;
        }
    }
    return file.get();
}

SortCursor::Source SortCursor::sourceOf(SortRun* run) {
    Source s;
    s.run = run;
    if (run) s.head.resize(names_.size());
    advance(s);
    return s;
}

namespace {
// Heap order of source indexes: true when a's head comes after b's; on a tie
// the newer source (the larger index) comes first.
template <typename Compare>
auto laterThan(std::vector<SortCursor::Source>& sources, Compare compareRows) {
    return [&sources, compareRows](int a, int b) {
        const int c = compareRows(sources[a].head, sources[b].head);
        return c ? c > 0 : a < b;
    };
}
}  // namespace

void SortCursor::startMerge(Merge& merge) {
    merge.heap.clear();
    for (size_t i = 0; i < merge.sources.size(); ++i)
        if (merge.sources[i].hasHead) merge.heap.push_back(int(i));
    std::make_heap(merge.heap.begin(), merge.heap.end(), laterThan(merge.sources, rowOrder()));
}

SortCursor::Source* SortCursor::pop(Merge& merge) {
    if (merge.heap.empty()) return nullptr;
    std::pop_heap(merge.heap.begin(), merge.heap.end(), laterThan(merge.sources, rowOrder()));
    return &merge.sources[merge.heap.back()];
}

void SortCursor::refill(Merge& merge) {
    Source& source = merge.sources[merge.heap.back()];
    advance(source);
    if (source.hasHead) std::push_heap(merge.heap.begin(), merge.heap.end(), laterThan(merge.sources, rowOrder()));
    else merge.heap.pop_back();
}

void SortCursor::mergeFullLevels() {
    // Levels never grow from the oldest run to the newest, so the newest
    // kMergeFanIn runs share a level exactly when the first of them has it.
    while (runs_.size() >= kMergeFanIn) {
        const size_t first = runs_.size() - kMergeFanIn;
        const int level = runs_.back().level;
        if (runs_[first].level != level) return;
        Merge merge;
        uint64_t expected = 0, taken = 0;
        for (size_t i = first; i < runs_.size(); ++i) {
            merge.sources.push_back(sourceOf(runs_[i].store.get()));
            expected += runs_[i].store->rowCount();
        }
        startMerge(merge);
        RunFile* file = runFile(level + 1);
        auto merged = file ? std::make_unique<SortRun>(*file) : nullptr;
        bool ok = merged != nullptr;
        for (Source* s; ok && (s = pop(merge)); refill(merge), ++taken) ok = merged->append(s->head);
        if (!ok || taken != expected || !merged->finishWriting()) {
            // The inputs stay and are merged when the result is read.
            for (size_t i = first; i < runs_.size(); ++i) runs_[i].store->rewind();
            return;
        }
        ++runsWritten_;
        runs_.resize(first);
        runs_.push_back({std::move(merged), level + 1});
    }
}

void SortCursor::startReading() {
    result_.sources.clear();
    for (Run& run : runs_) result_.sources.push_back(sourceOf(run.store.get()));
    result_.sources.push_back(sourceOf(nullptr));  // the list, newest of all
    startMerge(result_);
}

void SortCursor::advance(Source& source) {
    if (source.run) {
        source.hasHead = source.run->read(source.head);
        return;
    }
    source.hasHead = source.listPosition < list_.size();
    if (source.hasHead) source.head = std::move(list_[source.listPosition++]);
}

bool SortCursor::next() {
    Source* best = pop(result_);
    onRow_ = best != nullptr;
    if (!onRow_) {
        // Exhausted: the runs' temporary files are no longer needed.
        result_ = Merge();
        runs_.clear();
        runFiles_.clear();
        list_.clear();
        return false;
    }
    current_.swap(best->head);
    if (best->run) best->head.resize(names_.size());
    refill(result_);
    return true;
}

bool SortCursor::columnValue(int column, Value& out) {
    if (!onRow_ || column < 0 || column >= int(names_.size())) {
        out = Value();
        return false;
    }
    out = current_[column];  // a copy into the caller's buffers
    return true;
}

}  // namespace rt::db
