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
    for (size_t i = 0; i < a.size(); ++i)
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
    auto run = std::make_unique<SortRun>();
    bool ok = run->create();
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

SortCursor::Source SortCursor::sourceOf(SortRun* run) {
    Source s;
    s.run = run;
    if (run) s.head.resize(names_.size());
    advance(s);
    return s;
}

SortCursor::Source* SortCursor::smallest(std::vector<Source>& sources) {
    // On a tie the newest source (the later one) wins.
    Source* best = nullptr;
    for (Source& s : sources)
        if (s.hasHead && (!best || compareRows(s.head, best->head) <= 0)) best = &s;
    return best;
}

void SortCursor::mergeFullLevels() {
    // Levels never grow from the oldest run to the newest, so the newest
    // kMergeFanIn runs share a level exactly when the first of them has it.
    while (runs_.size() >= kMergeFanIn) {
        const size_t first = runs_.size() - kMergeFanIn;
        const int level = runs_.back().level;
        if (runs_[first].level != level) return;
        std::vector<Source> sources;
        uint64_t expected = 0, taken = 0;
        for (size_t i = first; i < runs_.size(); ++i) {
            sources.push_back(sourceOf(runs_[i].store.get()));
            expected += runs_[i].store->rowCount();
        }
        auto merged = std::make_unique<SortRun>();
        bool ok = merged->create();
        for (Source* s; ok && (s = smallest(sources)); advance(*s), ++taken) ok = merged->append(s->head);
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
    sources_.clear();
    for (Run& run : runs_) sources_.push_back(sourceOf(run.store.get()));
    sources_.push_back(sourceOf(nullptr));  // the list, newest of all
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
    Source* best = smallest(sources_);
    onRow_ = best != nullptr;
    if (!onRow_) {
        // Exhausted: the runs' temporary files are no longer needed.
        sources_.clear();
        runs_.clear();
        list_.clear();
        return false;
    }
    current_.swap(best->head);
    if (best->run) best->head.resize(names_.size());
    advance(*best);
    return true;
}

bool SortCursor::columnValue(int column, Value& out) {
    out = Value();
    if (!onRow_ || column < 0 || column >= int(names_.size())) return false;
    out = current_[column];
    return true;
}

}  // namespace rt::db
