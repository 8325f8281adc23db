/*
 * Keeps a list box's rows as separately allocated ListRow records. Each row holds only the cells
 * that were set, plus its selection flag, kind and folder depth. Nesting is implicit: a folder's
 * children are the run of following rows that lie deeper than it, so addRow, removeChildren and
 * sortTopLevel all scan forward while the depth is greater. Cells own their text and picture
 * references; removeRow, removeChildren and clear release each row before erasing it. The
 * selection methods return whether any flag flipped, and two free functions compute column pixel
 * widths and ellipsis-shortened text.
 */
#include "ui/list_model.h"

#include <algorithm>
#include <cstdlib>

namespace rt {

// A linear search, since cells are kept in the order they were made, not by column.
const ListCell* ListRow::find(int column) const {
    for (const ListCell& c : cells)
        if (c.column == column) return &c;
    return nullptr;
}

// The returned reference points into the cells vector. A later make for another column can
// push_back and reallocate, which invalidates earlier references.
ListCell& ListRow::make(int column) {
    for (ListCell& c : cells)
        if (c.column == column) return c;
    ListCell cell;
    cell.column = uint8_t(column);
    cells.push_back(cell);
    return cells.back();
}

// After release the row has no cells, but it keeps its kind, depth and selection flag.
void ListRow::release() {
    for (ListCell& c : cells) {
        strAssign(&c.text, nullptr);
        objectAssign(&c.picture, nullptr);
    }
    cells.clear();
}

int ListModel::addRow(StringValue* text, ListRowKind kind) {
    auto r = std::make_unique<ListRow>();
    r->kind = kind;
    int at = count();
    // While expandingFolder names a valid row, the new row goes after the folder's existing deeper
    // rows, one level deeper. Example: a folder at row 2 with depth 0, rows 3 and 4 at depth 1,
    // and row 5 at depth 0 give at = 5 and depth 1.
    if (valid(expandingFolder)) {
        int depth = row(expandingFolder).depth;
        at = expandingFolder + 1;
        while (at < count() && row(at).depth > depth) ++at;
        r->depth = int16_t(depth + 1);
    }
    strAssign(&r->make(0).text, text);
    rows_.insert(rows_.begin() + at, std::move(r));
    return at;
}

int ListModel::insertRow(int index, StringValue* text) {
    // Clamped, so -3 becomes 0. Unlike addRow, this ignores expandingFolder.
    index = std::clamp(index, 0, count());
    auto r = std::make_unique<ListRow>();
    strAssign(&r->make(0).text, text);
    rows_.insert(rows_.begin() + index, std::move(r));
    return index;
}

void ListModel::removeRow(int index) {
    // An invalid index is ignored.
    if (!valid(index)) return;
    row(index).release();
    rows_.erase(rows_.begin() + index);
}

void ListModel::appendEmptyRows(int n) {
    if (n <= 0) return;
    rows_.reserve(rows_.size() + size_t(n));
    // The rows have no cells, because a bound list's text comes from the provider.
    for (int i = 0; i < n; ++i) rows_.push_back(std::make_unique<ListRow>());
}

void ListModel::clear() {
    for (auto& r : rows_) r->release();
    rows_.clear();
}

void ListModel::removeChildren(int folder) {
    if (!valid(folder)) return;
    // Example: a folder at row 1 with depth 0, rows 2 and 3 at depth 1, and row 4 at depth 0 give
    // end = 4, and rows 2..3 are released and erased. The folder row stays.
    int depth = row(folder).depth;
    int end = folder + 1;
    while (end < count() && row(end).depth > depth) ++end;
    for (int i = folder + 1; i < end; ++i) row(i).release();
    rows_.erase(rows_.begin() + folder + 1, rows_.begin() + end);
}

void ListModel::sortTopLevel(int column, const std::function<int(StringValue*, StringValue*)>& compare) {
    // Groups: a top-level row and the deeper rows below it; rows before the
    // first top-level row stay in front.
    using Row = std::unique_ptr<ListRow>;
    std::vector<std::vector<Row>> groups;
    std::vector<Row> leading;
    // Each row is moved out of rows_, leaving null pointers until rows_ is cleared and rebuilt
    // below. Only deeper rows that come before any top-level row go to leading.
    for (Row& r : rows_) {
        if (r->depth <= 0 || groups.empty()) {
            if (r->depth > 0) {
                leading.push_back(std::move(r));
                continue;
            }
            groups.emplace_back();
        }
        groups.back().push_back(std::move(r));
    }
    // A group's key is the column text of its top-level row, nil when that cell is missing, so
    // compare must accept nil.
    auto key = [column](const std::vector<Row>& g) {
        const ListCell* c = g.front()->find(column);
        return c ? c->text : nullptr;
    };
    // stable_sort keeps groups with equal keys in their current order.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return compare(key(a), key(b)) < 0; });
    rows_.clear();
    for (Row& r : leading) rows_.push_back(std::move(r));
    for (auto& g : groups)
        for (Row& r : g) rows_.push_back(std::move(r));
}

StringValue* ListModel::cellText(int r, int column) const {
    // Returns a borrowed string. An invalid row or a missing cell gives nil.
    if (!valid(r)) return nullptr;
    const ListCell* c = row(r).find(column);
    return c ? c->text : nullptr;
}

int ListModel::firstSelected() const {
    for (int i = 0; i < count(); ++i)
        if (row(i).selected) return i;
    return -1;
}

int ListModel::selectedCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return r->selected; }));
}

bool ListModel::select(int r, bool on) {
    // Returns false for an invalid row, or when the flag already has the requested value.
    if (!valid(r) || row(r).selected == on) return false;
    row(r).selected = on;
    return true;
}

bool ListModel::selectOnly(int r) {
    bool changed = false;
    // Visits every row, so -1 or any out-of-range row clears the whole selection. The result is
    // true if any flag flipped.
    for (int i = 0; i < count(); ++i) changed |= select(i, i == r);
    return changed;
}

bool ListModel::selectRange(int from, int to) {
    // The range is swapped when reversed, so (5, 2) selects rows 2..5 and deselects every other
    // row.
    if (from > to) std::swap(from, to);
    bool changed = false;
    for (int i = 0; i < count(); ++i) changed |= select(i, i >= from && i <= to);
    return changed;
}

std::vector<int> computeColumnWidths(int paneWidth, int columnCount, std::string_view widths) {
    std::vector<std::string_view> items;
    // Splits at commas, keeping empty items: "50,,30%" gives "50", "" and "30%".
    for (size_t start = 0; !widths.empty();) {
        size_t comma = widths.find(',', start);
        items.push_back(widths.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // 17 pixels are taken off for the scroll bar. Worked example: paneWidth 217, 3 columns and
    // "50,,30%" give available 200. Column 0 gets 50 and 150 remain. The empty item shares: 150/2
    // = 75 and 75 remain. "30%" gives 200*30/100 = 60 and 15 remain, which the last column takes,
    // so the result is {50, 75, 75}.
    int available = paneWidth - 17;
    int remaining = available;
    std::vector<int> out(size_t(std::max(columnCount, 0)), 0);
    for (int i = 0; i < columnCount; ++i) {
        int w = remaining / (columnCount - i);
        if (size_t(i) < items.size()) {
            std::string item(items[size_t(i)]);
            if (!item.empty()) {
                // strtol reads the leading digits, so text that is not a number gives 0, and
                // negative values are raised to 0.
                w = std::max(0, int(std::strtol(item.c_str(), nullptr, 10)));
                size_t last = item.find_last_not_of(' ');
                // Trailing spaces are skipped before the test for "%".
                if (last != std::string::npos && item[last] == '%') w = int(int64_t(available) * w / 100);
            }
        }
        // No column gets more than what remains.
        w = std::min(w, remaining);
        out[size_t(i)] = w;
        remaining -= w;
    }
    if (columnCount > 0) out.back() += remaining;
    return out;
}

std::string shortenToFit(std::string text, int width, const std::function<int(std::string_view)>& measure) {
    // Long text is first halved while it is too wide and longer than 20 characters, so 100
    // characters become 50, then 25, then 12. Characters are then dropped one by one until text
    // plus "..." fits. The result can be just "...".
    if (measure(text) <= width) return text;
    while (measure(text) > width && text.size() > 20) text.resize(text.size() / 2);
    while (!text.empty() && measure(text + "...") > width) text.pop_back();
    return text + "...";
}

}  // namespace rt
