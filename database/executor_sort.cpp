#include "database/executor_sort.h"

#include <algorithm>

#include "database/sort_keys.h"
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
    for (const SortKey& k : keys_) order_.push_back({k.column, k.descending});
    for (int i : tieColumns_) order_.push_back({i, false});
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

int SortCursor::compareRows(const SortRow& a, const SortRow& b, size_t from) const {
    // The sort keys, then all columns in order with the key columns, equal by
    // now, passed over.
    for (size_t i = from; i < order_.size(); ++i) {
        const ComparedColumn& c = order_[i];
        if (int r = compareValues(a[size_t(c.column)], b[size_t(c.column)])) return c.descending ? -r : r;
    }
    return 0;
}

void SortCursor::take(SortRow row) {
    const uint32_t size = sortRowSize(row);
    if (size > budgetLeft_ && !list_.empty() && !spillFailed_ && spill()) budgetLeft_ = budget_;
    budgetLeft_ -= std::min(size, budgetLeft_);
    list_.push_back(std::move(row));
}

namespace {
// A row's key words next to its position in the list, sorted together so
// that comparing two rows reads neither the rows nor a separate key array.
template <size_t W> struct KeyedPosition {
    uint64_t words[W];
    uint32_t position;
};

template <size_t W, typename Rest>
std::vector<uint32_t> sortedPositions(const std::vector<uint64_t>& words, size_t n, Rest compareRest) {
    std::vector<KeyedPosition<W>> entries(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < W; ++k) entries[i].words[k] = words[i * W + k];
        entries[i].position = uint32_t(i);
    }
    std::sort(entries.begin(), entries.end(), [&](const KeyedPosition<W>& a, const KeyedPosition<W>& b) {
        for (size_t k = 0; k < W; ++k)
            if (a.words[k] != b.words[k]) return a.words[k] < b.words[k];
        if (int c = compareRest(a.position, b.position)) return c < 0;
        return a.position > b.position;
    });
    std::vector<uint32_t> positions(n);
    for (size_t i = 0; i < n; ++i) positions[i] = entries[i].position;
    return positions;
}
}  // namespace

void SortCursor::sortList() {
    // Each row goes before the first row that is not smaller than it: among
    // tied rows the later one comes first. Rows are ordered by their
    // fixed-size key words where they have them, then by value, then the
    // later first; the list is then put in that order.
    const size_t n = list_.size();
    std::vector<uint64_t> words;
    const size_t width = makeSortKeys(list_, order_, words);
    auto rest = [&](uint32_t a, uint32_t b) {
        return width < order_.size() ? compareRows(list_[a], list_[b], width) : 0;
    };
    std::vector<uint32_t> positions;
    switch (width) {
    case 0: positions = sortedPositions<0>(words, n, rest); break;
    case 1: positions = sortedPositions<1>(words, n, rest); break;
    case 2: positions = sortedPositions<2>(words, n, rest); break;
    case 3: positions = sortedPositions<3>(words, n, rest); break;
    default: {
        positions.resize(n);
        for (size_t i = 0; i < n; ++i) positions[i] = uint32_t(i);
        std::sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
            const uint64_t* x = words.data() + size_t(a) * width;
            const uint64_t* y = words.data() + size_t(b) * width;
            for (size_t i = 0; i < width; ++i)
                if (x[i] != y[i]) return x[i] < y[i];
            if (int c = rest(a, b)) return c < 0;
            return a > b;
        });
    }
    }
    std::vector<SortRow> sorted;
    sorted.reserve(n);
    for (uint32_t i : positions) sorted.push_back(std::move(list_[i]));
    list_.swap(sorted);
}

bool SortCursor::spill() {
    sortList();
    RunFile* file = runFile(0);
    auto run = file ? std::make_unique<SortRun>(*file) : nullptr;
    bool ok = run != nullptr;
    for (size_t i = 0; ok && i < list_.size(); ++i) ok = run->append(list_[i]);
    if (!ok || !run->finishWriting()) {
        // Keep sorting in memory rather than lose rows; tied rows go back to
        // arrival order (positions in the list) for the final sort.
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
