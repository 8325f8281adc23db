#include "database/executor_sort.h"

#include <algorithm>
#include <cmath>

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
    case kTypeFloat: case kTypeDouble:
        if (std::isnan(a.real) || std::isnan(b.real)) return int(std::isnan(a.real)) - int(std::isnan(b.real));
        return three(a.real, b.real);
    case kTypeDate: case kTypeTime:
        for (int i = 0; i < 3; ++i)
            if (int c = three(a.parts[i], b.parts[i])) return c;
        return 0;
    case kTypeBoolean: return three(a.integer, b.integer);
    default: return a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
    }
}

SortCursor::SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount, uint32_t budget,
                       const std::vector<int>& repeated, std::function<void()> onFailure)
    : hidden_(hiddenCount), budget_(budget), budgetLeft_(budget), memory_(takeSortMemory()),
      onFailure_(std::move(onFailure)) {
    const int n = input->columnCount();
    for (int i = 0; i < n; ++i) names_.push_back(input->columnName(i));
    // The keys in order, then every other column ascending. A column whose
    // value another column in the chain repeats is equal whenever it comes to
    // be compared, so it is left out.
    auto source = [&repeated](int column) { return size_t(column) < repeated.size() ? repeated[column] : column; };
    std::vector<SortColumn> chain;
    auto add = [&](int column, bool descending) {
        if (std::none_of(chain.begin(), chain.end(), [&](const SortColumn& c) { return source(c.column) == source(column); }))
            chain.push_back({column, descending});
    };
    for (const SortKey& k : keys)
        if (k.column >= 0 && k.column < n) add(k.column, k.descending);
    for (int i = 0; i < n; ++i) add(i, false);
    order_ = SortOrder(std::move(chain), n);
    take(std::move(input));
    sortList();
    startReading();
}

SortCursor::~SortCursor() { finish(); }

void SortCursor::take(std::unique_ptr<RowCursor> input) {
    const int n = order_.columns();
    std::vector<Value> values(static_cast<size_t>(n));
    std::vector<uint32_t> sizes(static_cast<size_t>(n));
    RowBuffer& rows = memory_->rows;
    std::vector<SortEntry>& entries = memory_->entries;
    while (input->next()) {
        uint32_t size = 0;
        for (int i = 0; i < n; ++i) {
            if (!input->columnValue(i, values[i])) values[i] = Value();  // not the last row's value
            size += sizes[i] = sortValueSize(values[i]);
        }
        if (size > budgetLeft_ && !entries.empty() && !spillFailed_ && spill()) budgetLeft_ = budget_;
        budgetLeft_ -= std::min(size, budgetLeft_);
        const uint32_t offset = uint32_t(rows.size());
        char* at = rows.extend(size);
        for (int i = 0; i < n; ++i) {
            writeSortValue(values[i], at);
            at += sizes[i];
        }
        entries.push_back(order_.entryOf(rows.data() + offset, offset));
    }
    // The input's engine cursors close here rather than with this cursor.
}

void SortCursor::sortList() {
    // Rows that tie on every column come newest (latest in the buffer) first,
    // which makes the order a total one: any sort gives the same list.
    const char* rows = memory_->rows.data();
    auto before = [this, rows](const SortEntry& a, const SortEntry& b) {
        const int c = order_.compare(a, rows + a.offset, b, rows + b.offset);
        return c ? c < 0 : a.offset > b.offset;
    };
    // When the words decide (every entry exact, no column after the second),
    // the same order comes from the words alone, without the row.
    std::vector<SortEntry>& entries = memory_->entries;
    bool exact = order_.wordsDecide();
    for (size_t i = 0; exact && i < entries.size(); ++i)
        exact = !((entries[i].tag[0] | entries[i].tag[1]) & SortOrder::kInexact);
    auto byWords = [](const SortEntry& a, const SortEntry& b) {
        if (a.tag[0] != b.tag[0]) return a.tag[0] < b.tag[0];
        if (a.word[0] != b.word[0]) return a.word[0] < b.word[0];
        if (a.tag[1] != b.tag[1]) return a.tag[1] < b.tag[1];
        if (a.word[1] != b.word[1]) return a.word[1] < b.word[1];
        return a.offset > b.offset;
    };
    auto sortRange = [&](auto from, auto to) {
        if (exact) std::sort(from, to, byWords);
        else std::sort(from, to, before);
    };
    if (!dealIntoBuckets(entries, memory_->scratch, memory_->buckets, SortOrder::kRankMask)) {
        sortRange(entries.begin(), entries.end());
        return;
    }
    uint32_t start = 0;
    for (uint32_t end : memory_->buckets.ends) {
        sortRange(entries.begin() + start, entries.begin() + end);
        start = end;
    }
}

bool SortCursor::spill() {
    sortList();
    RunFile* file = runFile(0);
    auto run = file ? std::make_unique<SortRun>(*file, order_.columns()) : nullptr;
    bool ok = run != nullptr;
    const char* rows = memory_->rows.data();
    for (const SortEntry& e : memory_->entries) {
        if (!ok) break;
        ok = run->append(rows + e.offset, sortRowLength(rows + e.offset, order_.columns()));
    }
    if (!ok || !run->finishWriting()) {
        // Keep sorting in memory rather than lose rows.
        spillFailed_ = true;
        return false;
    }
    ++runsWritten_;
    memory_->rows.clear();
    memory_->entries.clear();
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
    advance(s);
    return s;
}

void SortCursor::advance(Source& source) {
    if (source.run) {
        source.head.row = source.run->read();
        source.hasHead = source.head.row != nullptr;
        if (source.hasHead) source.head.entry = order_.entryOf(source.head.row, 0);
        return;
    }
    source.hasHead = source.listPosition < memory_->entries.size();
    if (!source.hasHead) return;
    source.head.entry = memory_->entries[source.listPosition++];
    source.head.row = memory_->rows.data() + source.head.entry.offset;
}

namespace {
// Heap order of source indexes: true when a's head comes after b's; on a tie
// the newer source (the larger index) comes first.
template <typename Sources>
auto laterThan(const Sources& sources, const SortOrder& order) {
    return [&sources, &order](int a, int b) {
        const auto& x = sources[a].head;
        const auto& y = sources[b].head;
        const int c = order.compare(x.entry, x.row, y.entry, y.row);
        return c ? c > 0 : a < b;
    };
}
}  // namespace

void SortCursor::startMerge(Merge& merge) {
    merge.heap.clear();
    for (size_t i = 0; i < merge.sources.size(); ++i)
        if (merge.sources[i].hasHead) merge.heap.push_back(int(i));
    std::make_heap(merge.heap.begin(), merge.heap.end(), laterThan(merge.sources, order_));
}

SortCursor::Source* SortCursor::pop(Merge& merge) {
    if (merge.heap.empty()) return nullptr;
    std::pop_heap(merge.heap.begin(), merge.heap.end(), laterThan(merge.sources, order_));
    return &merge.sources[merge.heap.back()];
}

void SortCursor::refill(Merge& merge) {
    Source& source = merge.sources[merge.heap.back()];
    advance(source);
    if (source.hasHead) std::push_heap(merge.heap.begin(), merge.heap.end(), laterThan(merge.sources, order_));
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
        auto merged = file ? std::make_unique<SortRun>(*file, order_.columns()) : nullptr;
        bool ok = merged != nullptr;
        for (Source* s; ok && (s = pop(merge)); refill(merge), ++taken)
            ok = merged->append(s->head.row, sortRowLength(s->head.row, order_.columns()));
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
    merging_ = !runs_.empty();
    position_ = 0;
    if (!merging_) return;
    result_.sources.clear();
    for (Run& run : runs_) result_.sources.push_back(sourceOf(run.store.get()));
    result_.sources.push_back(sourceOf(nullptr));  // the list, newest of all
    startMerge(result_);
    if (anyRunFailed()) noteRunFailure();
}

bool SortCursor::anyRunFailed() const {
    for (const Source& s : result_.sources)
        if (s.run && s.run->failed()) return true;
    return false;
}

// A run that cannot be read back would leave its rows out of the result
// without a word: the cursor ends instead, and says so.
void SortCursor::noteRunFailure() {
    if (failed_) return;
    failed_ = true;
    if (onFailure_) onFailure_();
}

void SortCursor::finish() {
    result_ = Merge();
    runs_.clear();
    runFiles_.clear();
    if (memory_) returnSortMemory(std::move(memory_), size_t(budget_) * 8);
    merging_ = refillDue_ = false;
}

namespace {
constexpr size_t kPrefetchDistance = 8;

inline void prefetch(const char* at) {
#if defined(__i386__) || defined(__x86_64__)
    // Spelled out, as the compiler drops its prefetch built-in for the plain i686 target.
    __asm__ volatile("prefetcht0 %0" : : "m"(*at));
#else
    __builtin_prefetch(at);
#endif
}
}  // namespace

bool SortCursor::next() {
    current_ = nullptr;
    if (!memory_) return false;
    if (!merging_) {
        const auto& entries = memory_->entries;
        if (position_ < entries.size()) current_ = memory_->rows.data() + entries[position_++].offset;
        // Sorted rows lie scattered over the buffer, each a likely cache miss
        // when it is read: the row a few places on is asked for now.
        if (position_ + kPrefetchDistance < entries.size())
            prefetch(memory_->rows.data() + entries[position_ + kPrefetchDistance].offset);
    } else if (!failed_) {
        // The previous row stayed in its source until now: move that source on.
        if (refillDue_) {
            const Source& moved = result_.sources[result_.heap.back()];
            refill(result_);
            if (moved.run && moved.run->failed()) noteRunFailure();
        }
        Source* best = failed_ ? nullptr : pop(result_);
        refillDue_ = best != nullptr;
        if (best) current_ = best->head.row;
    }
    if (!current_) finish();  // exhausted: the runs' temporary files are no longer needed
    return current_ != nullptr;
}

bool SortCursor::sortValue(int column, SortValue& out) const {
    if (!current_ || column < 0 || column >= int(names_.size())) return false;
    out = sortColumn(current_, column);
    return true;
}

bool SortCursor::columnValue(int column, Value& out) {
    SortValue v;
    if (!sortValue(column, v) || !readSortValue(v, out)) {
        out = Value();
        return false;
    }
    return true;
}

}  // namespace rt::db
