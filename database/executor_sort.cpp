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

SortCursor::SortCursor(std::unique_ptr<RowCursor> input, std::vector<SortKey> keys, int hiddenCount)
    : hidden_(hiddenCount) {
    int n = input->columnCount();
    for (int i = 0; i < n; ++i) names_.push_back(input->columnName(i));
    while (input->next()) {
        std::vector<Value> row(n);
        for (int i = 0; i < n; ++i) input->columnValue(i, row[i]);
        rows_.push_back(std::move(row));
    }
    auto less = [&](const std::vector<Value>& a, const std::vector<Value>& b) {
        for (const SortKey& k : keys) {
            if (k.column < 0 || k.column >= n) continue;
            int c = compareValues(a[k.column], b[k.column]);
            if (c) return k.descending ? c > 0 : c < 0;
        }
        for (int i = 0; i < n; ++i)
            if (int c = compareValues(a[i], b[i])) return c < 0;
        return false;
    };
    std::stable_sort(rows_.begin(), rows_.end(), less);
}

bool SortCursor::columnValue(int column, Value& out) {
    out = Value();
    if (current_ >= rows_.size() || column < 0 || column >= int(names_.size())) return false;
    out = rows_[current_][column];
    return true;
}

}  // namespace rt::db
