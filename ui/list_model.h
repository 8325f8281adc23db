// The rows of a list box: row records with their cells, the selection, the
// bookkeeping of folder rows, sorting, and the two text computations of the
// list (column widths, shortened cell text). No drawing and no events here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

enum ListRowKind : int16_t { kPlainRow = 0, kExpandedFolder = 1, kCollapsedFolder = 2 };
enum ListCellStyle : uint8_t { kCellBold = 1, kCellItalic = 2, kCellUnderline = 4 };
enum ListCellType : uint8_t { kCellDefault = 0, kCellCheckBox = 2, kCellEditable = 3 };
constexpr int kListColumns = 64;

// A cell exists only for columns that were set. It owns its text and picture.
struct ListCell {
    uint8_t column = 0;
    uint8_t style = 0;
    uint8_t type = 0;
    uint8_t check = 0;
    StringValue* text = nullptr;
    ObjectInstance* picture = nullptr;
};

struct ListRow {
    int16_t kind = kPlainRow;
    int16_t depth = 0;
    bool selected = false;
    std::vector<ListCell> cells;

    const ListCell* find(int column) const;
    ListCell& make(int column);  // the cell, created when missing
    void release();              // drops the cells' texts and pictures
};

class ListModel {
public:
    ListModel() = default;
    ListModel(const ListModel&) = delete;
    ListModel& operator=(const ListModel&) = delete;
    ~ListModel() { clear(); }

    int count() const { return int(rows_.size()); }
    bool valid(int row) const { return row >= 0 && row < count(); }
    ListRow& row(int i) { return *rows_[size_t(i)]; }
    const ListRow& row(int i) const { return *rows_[size_t(i)]; }

    // A row with text in column 0: appended, or, while a folder is being
    // expanded, inserted after that folder's last deeper row one level
    // deeper. Returns its index.
    int addRow(StringValue* text, ListRowKind kind);
    // Index clamped to [0, count]; a plain top-level row. Returns the index.
    int insertRow(int index, StringValue* text);
    void removeRow(int index);
    void clear();
    // Appends n plain top-level rows without cells (a bound list's rows,
    // whose texts come from its provider).
    void appendEmptyRows(int n);

    // The folder whose "ExpandRow" handler runs (-1 none).
    int expandingFolder = -1;
    // Removes the rows after the folder that lie deeper than it.
    void removeChildren(int folder);
    // Sorts the top-level rows, each with the deeper rows that follow it, by
    // the text of column (compare < 0 orders a before b).
    void sortTopLevel(int column, const std::function<int(StringValue*, StringValue*)>& compare);

    StringValue* cellText(int row, int column) const;  // borrowed, nil when missing

    // Selection.
    int firstSelected() const;  // -1 when none
    int selectedCount() const;
    // True when something changed.
    bool select(int row, bool on);
    bool selectOnly(int row);  // row -1 or outside: nothing selected
    bool selectRange(int from, int to);  // exactly the rows between, inclusive

private:
    // Each row on its own, so that inserting or removing one in the middle
    // moves pointers, as a plain array of references would, not row records.
    std::vector<std::unique_ptr<ListRow>> rows_;
};

// Column widths of a list pane of paneWidth pixels: the text is split at
// commas; an item gives pixels, or a percentage of the available width when
// it ends in "%"; missing items share what is left; the last column takes
// the rest.
std::vector<int> computeColumnWidths(int paneWidth, int columnCount, std::string_view widths);

// Text shortened to fit width (measured by measure): halved while too wide
// and longer than 20 characters, then cut from the end and ended with "...".
std::string shortenToFit(std::string text, int width, const std::function<int(std::string_view)>& measure);

}  // namespace rt
