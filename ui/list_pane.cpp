/*
 * Implements the list box as a native child pane with its own vertical scroll bar. It draws rows
 * from its ListModel, or from provider tuples when the control is bound, and turns mouse, key and
 * scroll input into selection, folder, sort and edit changes. Property values stay in the control
 * object and are reread on each layout and paint. Row-count changes and scrolling are deferred:
 * RowsChanged and ScrollTo set owed flags or pendingScroll_ and queue RunDeferredUpdate. Any
 * raised event can close the pane, so the code holds a PaneGuard and a borrowed control reference
 * and stops once the guard reports the pane gone.
 */
#include "ui/list_pane.h"

#include <algorithm>
#include <string>

#include "object/class_registry.h"
#include "ui/control_events.h"
#include "ui/control_fields.h"
#include "ui/control_panes.h"
#include "ui/data_binding.h"
#include "ui/drawn_pane.h"
#include "ui/event_raising.h"
#include "ui/font_cache.h"
#include "ui/graphics_state.h"
#include "ui/input_translation.h"
#include "ui/interface_call.h"
#include "ui/picture_image.h"
#include "ui/picture_object.h"
#include "ui/window_pane.h"

// Used as the comparison for the built-in column sort.
extern "C" int RuntimeStringCompare(StringValue* a, StringValue* b);

namespace rt {
namespace {
namespace L = controlLayout::listbox;

// Matches the 17 pixels computeColumnWidths takes off the pane width.
constexpr int kScrollBarWidth = 17;
constexpr int kSlot = 20;  // picture and check-box slots
constexpr int kTriangle = 12;
// Window property on the scroll bar that points back to the pane; Close removes it.
constexpr const char* kInstanceProperty = "KXInstance";

// The 64 computed widths are stored as int16 in the control object, and LayoutColumns fills them.
int16_t* computedWidths(ObjectInstance* list) { return &objectField<int16_t>(list, L::ComputedWidths); }

// Uses the high byte of a 16-bit component for all three channels, so 0xAAAA becomes RGB(0xAA,
// 0xAA, 0xAA).
COLORREF grey(int component16) { return RGB(component16 >> 8, component16 >> 8, component16 >> 8); }

// Brushes and pens are created and deleted on each call; line restores the old pen before deleting
// its own.
void fillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT r{left, top, right, bottom};
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The provider's row i (new reference), or nil.
ObjectInstance* providerRow(ObjectInstance* provider, int i) {
    // Provider rows are 1-based, so list row i is GetRow(i + 1).
    return callInterface<ObjectInstance*>(provider, "listDataProvider", "GetRow", int32_t(i + 1));
}

}  // namespace

ListPane::ListPane(Pane* parent, const PaneBounds& b, ObjectInstance* control) : Pane(parent, b), control_(control) {
    // Every heading starts as "Field1" through "Field64".
    for (int i = 0; i < kListColumns; ++i) headings_[i] = strFromView("Field" + std::to_string(i + 1));
}

void ListPane::Teardown() {
    // The deferred update is unqueued first, so it cannot run on a pane being torn down.
    unqueueDeferredUpdate(this);
    clearReceivers(selectionReceivers_);
    for (StringValue*& h : headings_) strAssign(&h, nullptr);
    if (font_) releaseFont(font_);
    font_ = nullptr;
    Pane::Teardown();
}

Pane* ListPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new ListPane(parentPaneFor(control, window), controlBounds(control), control);
    // If the native window cannot be made, the pane is closed and no pane is returned.
    if (!pane->CreateNativeChild("KX_Pane", "", WS_CLIPCHILDREN)) {
        pane->Close();
        return nullptr;
    }
    pane->scrollBar_ = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, pane->width - kScrollBarWidth,
                                       1, kScrollBarWidth - 1, std::max(pane->height - 2, 0), pane->hwnd, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    if (pane->scrollBar_) SetPropA(pane->scrollBar_, kInstanceProperty, pane);
    // ColumnCount is forced to at least 1 before ApplyFont runs, which sets rowHeight_ and the
    // other metrics the layout and row counts depend on.
    if (intField(control, L::ColumnCount) < 1) intField(control, L::ColumnCount) = 1;
    pane->ApplyFont();
    pane->LayoutColumns();
    // InitialValue: one row per piece between carriage returns.
    std::string_view initial = strView(stringField(control, L::InitialValue));
    // "a\rb" gives two rows. A trailing "\r" adds no empty row, but "\ra" gives an empty row
    // followed by "a". Rows are appended top-level, since no folder is expanding.
    while (!initial.empty()) {
        size_t cr = initial.find('\r');
        Str piece(initial.substr(0, cr));
        pane->model_.addRow(piece.get(), kPlainRow);
        if (cr == std::string_view::npos) break;
        initial.remove_prefix(cr + 1);
    }
    // A bound control's reload replaces any InitialValue rows.
    if (pane->bound()) pane->ReloadFromProvider();
    pane->UpdateScrollBar();
    return pane;
}

bool ListPane::bound() const { return objectField<ObjectInstance*>(control_, L::Provider) != nullptr; }
// Any nonzero SelectionType allows multiple selection.
bool ListPane::Multiple() const { return intField(control_, L::SelectionType) != 0; }
bool ListPane::Hierarchical() const { return boolField(control_, L::Hierarchical); }
bool ListPane::HasHeading() const { return boolField(control_, L::HasHeading); }
int ListPane::HeadingHeight() const { return HasHeading() ? textHeight_ + 6 : 0; }
int ListPane::RowsTop() const { return bounds.top + 1 + HeadingHeight(); }
// Never less than 1, and a zero rowHeight_ is treated as 1 to avoid dividing by zero.
int ListPane::VisibleRows() const { return std::max(1, (bounds.bottom - 1 - RowsTop()) / std::max(rowHeight_, 1)); }

// Columns outside the clamped count report width 0.
int ListPane::ColumnWidth(int column) const {
    int count = std::clamp(intField(control_, L::ColumnCount), 1, 63);
    if (column < 0 || column >= count) return 0;
    return computedWidths(control_)[column];
}
int ListPane::ColumnLeft(int column) const {
    int x = bounds.left + 1;
    for (int c = 0; c < column; ++c) x += ColumnWidth(c);
    return x;
}
// An x past the last column maps to the last column.
int ListPane::ColumnAt(int x) const {
    int count = std::clamp(intField(control_, L::ColumnCount), 1, 63);
    int left = bounds.left + 1;
    for (int c = 0; c < count; ++c) {
        left += ColumnWidth(c);
        if (x < left) return c;
    }
    return count - 1;
}
// The result can be past the last row; callers compare it with RowCount.
int ListPane::RowAt(int y) const { return firstVisible_ + (y - RowsTop()) / std::max(rowHeight_, 1); }
int ListPane::Indent(int row) const {
    // Hierarchical lists leave 20 pixels for the triangle plus 12 per level, so depth 2 gives 44.
    // Flat lists indent 4.
    if (!Hierarchical()) return 4;
    int depth = model_.valid(row) ? model_.row(row).depth : 0;
    return depth * 12 + 20;
}

int ListPane::CellType(int row, int column) {
    const ListCell* c = model_.valid(row) ? model_.row(row).find(column) : nullptr;
    int type = c ? c->type : 0;
    // A cell's own type wins. Type 0 falls back to the column's type byte in the object.
    if (type == 0 && column >= 0 && column < kListColumns) type = objectField<uint8_t>(control_, L::ColumnTypes + column);
    return type;
}

int ListPane::RowCount() { return model_.count(); }

StringValue* ListPane::CellText(int row, int column) {
    // For a bound list, every call fetches the provider's row and reads the tuple's field column +
    // 1. A column at or beyond FieldCount gives nil.
    if (ObjectInstance* provider = objectField<ObjectInstance*>(control_, L::Provider)) {
        ObjRef r = ObjRef::adopt(providerRow(provider, row));
        if (!r.get()) return nullptr;
        int fields = callInterface<int32_t>(r.get(), "tupleInterface", "FieldCount");
        if (column >= fields) return nullptr;
        return callInterface<StringValue*>(r.get(), "tupleInterface", "getIndString", int32_t(column + 1));
    }
    StringValue* s = model_.cellText(row, column);
    // Locked, so callers always own the returned string and wrap it with Str::adopt.
    strLock(s);
    return s;
}

void ListPane::ReloadFromProvider() {
    ObjectInstance* provider = objectField<ObjectInstance*>(control_, L::Provider);
    // The reload empties the selection: like any other change of it, the
    // application and the bound parts hear of it.
    bool hadSelection = model_.firstSelected() >= 0;
    if (hadSelection) ReportChanging();
    model_.clear();
    int n = provider ? callInterface<int32_t>(provider, "listDataProvider", "GetCount") : 0;
    model_.appendEmptyRows(n);
    // The anchor and focus row are dropped, and the view returns to the top, because the rows are
    // all new.
    anchor_ = focusRow_ = -1;
    firstVisible_ = 0;
    RowsChanged();
    if (hadSelection) ReportChanged();
}

void ListPane::InvalidateRow(int row) {
    // Rows outside the visible page, plus one partly shown row, are not repainted. The rectangle
    // is in window coordinates and excludes the scroll bar.
    if (!hwnd || row < firstVisible_ || row >= firstVisible_ + VisibleRows() + 1) return;
    int top = RowsTop() + (row - firstVisible_) * rowHeight_;
    RECT r{0, top - bounds.top, width - kScrollBarWidth, top - bounds.top + rowHeight_};
    InvalidateRect(hwnd, &r, TRUE);
}

// Takes a snapshot of the visible rows' selection flags, so InvalidateSelectionChanges can repaint
// only the rows whose flag flipped.
std::vector<bool> ListPane::VisibleSelection() {
    std::vector<bool> flags;
    int last = std::min(RowCount(), firstVisible_ + VisibleRows() + 1);
    for (int row = firstVisible_; row < last; ++row) flags.push_back(model_.row(row).selected);
    return flags;
}

void ListPane::InvalidateSelectionChanges(const std::vector<bool>& before) {
    std::vector<bool> after = VisibleSelection();
    // A different length means the page scrolled or the row count changed, so everything is
    // repainted.
    if (after.size() != before.size()) {
        Invalidate();
        return;
    }
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) InvalidateRow(firstVisible_ + int(i));
}

bool ListPane::MouseWheel(int delta) {
    // One wheel notch (WHEEL_DELTA, 120) moves three rows, up for positive delta. Integer division
    // drops partial notches: 60 gives 0.
    ScrollTo(firstVisible_ - delta / WHEEL_DELTA * 3);
    return true;
}

void ListPane::RowsChanged() {
    // Keeps the last page full: 10 rows with 4 visible give maxFirst 6. The anchor or focus row is
    // dropped when it lies past the end.
    int maxFirst = std::max(0, RowCount() - VisibleRows());
    if (firstVisible_ > maxFirst) firstVisible_ = maxFirst;
    if (anchor_ >= RowCount()) anchor_ = -1;
    if (focusRow_ >= RowCount()) focusRow_ = -1;
    scrollBarOwed_ = repaintOwed_ = true;
    QueueDeferredWork();
}

void ListPane::QueueDeferredWork() {
    // At most one deferred update is queued, and none while closing.
    if (queued_ || closing) return;
    queued_ = true;
    queueDeferredUpdate(this);
}

void ListPane::BringUpToDate() {
    if (scrollBarOwed_) UpdateScrollBar();
    if (repaintOwed_) {
        repaintOwed_ = false;
        Invalidate();
    }
}

void ListPane::UpdateScrollBar() {
    // The flag is cleared before the early return, so a missing scroll bar does not keep the
    // update owed.
    scrollBarOwed_ = false;
    if (!scrollBar_) return;
    // The range is 0..count-1 and the page is the number of visible rows.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(RowCount() - 1, 0), UINT(VisibleRows()),
                  firstVisible_, 0};
    SetScrollInfo(scrollBar_, SB_CTL, &si, TRUE);
}

// ---- selection ----
void ListPane::ReportChanging() {
    // suppress_ is a counter that silences both reports, such as during the silent pre-selection
    // in ClickRow.
    if (suppress_) return;
    for (ObjRef& r : receiversOf(selectionReceivers_))
        callInterfaceVoid(r.get(), "listSelectionNotificationReceiver", "selectionChanging");
}

void ListPane::ReportChanged() {
    if (suppress_) return;
    ObjRef hold = ObjRef::borrow(control_);
    // reportingChange_ keeps a Change handler that alters the selection from raising Change again,
    // though receivers are still told. If the handler closes the pane, receivers are not told.
    if (!reportingChange_) {
        PaneGuard guard(this);
        ScopedFlag reporting(reportingChange_);
        raiseControlEvent(control_, "Listbox", "Change");
        if (!guard) return;
    }
    for (ObjRef& r : receiversOf(selectionReceivers_))
        callInterfaceVoid(r.get(), "listSelectionNotificationReceiver", "selectionChanged");
}

void ListPane::SelectOnly(int row) {
    ChangeSelection([&] { return model_.selectOnly(row); });
}

void ListPane::SetSelected(int row, bool on) {
    ChangeSelection([&] { return model_.select(row, on); });
}

// ---- folders, headings, sorting ----
void ListPane::SetExpanded(int row, bool expanded) {
    if (bound() || !model_.valid(row)) return;
    PaneGuard guard(this);
    ObjRef hold = ObjRef::borrow(control_);
    // The row is marked expanded before ExpandRow runs, and expandingFolder points at it so rows
    // the handler adds nest under it. The saved value is restored afterwards, so nested expansions
    // unwind.
    if (expanded && model_.row(row).kind == kCollapsedFolder) {
        model_.row(row).kind = kExpandedFolder;
        InvalidateRow(row);
        int saved = model_.expandingFolder;
        model_.expandingFolder = row;
        raiseEvent(control_, "ExpandRow", row, 0);
        if (!guard) return;
        model_.expandingFolder = saved;
        RowsChanged();
    } else if (!expanded && model_.row(row).kind == kExpandedFolder) {
        // CollapseRow runs before anything changes. The row is rechecked because the handler can
        // remove rows, and children are removed only in hierarchical lists.
        raiseEvent(control_, "CollapseRow", row, 0);
        if (!guard || !model_.valid(row)) return;
        model_.row(row).kind = kCollapsedFolder;
        InvalidateRow(row);
        if (Hierarchical()) model_.removeChildren(row);
        RowsChanged();
    }
}

void ListPane::SetHeading(int column, StringValue* name) {
    // Callers keep column within 0..63.
    strAssign(&headings_[size_t(column)], name);
    if (HasHeading()) Invalidate();
}

void ListPane::SortBy(int column) {
    sortColumn_ = column;
    PaneGuard guard(this);
    ObjRef hold = ObjRef::borrow(control_);
    // A handler returning true takes over the sort. Otherwise an unbound list sorts its groups by
    // the column's text. The anchor is dropped because rows moved.
    bool handled = raiseBooleanEvent(control_, "SortColumn", column, 0);
    if (!guard) return;
    if (!handled && !bound() && column >= 0)
        model_.sortTopLevel(column, [](StringValue* a, StringValue* b) { return RuntimeStringCompare(a, b); });
    anchor_ = -1;
    Invalidate();
}

void ListPane::LayoutColumns() {
    int count = std::clamp(intField(control_, L::ColumnCount), 1, 63);
    std::vector<int> w = computeColumnWidths(width, count, strView(stringField(control_, L::ColumnWidths)));
    int16_t* out = computedWidths(control_);
    // All 64 stored widths are written, with 0 beyond the count.
    for (int i = 0; i < kListColumns; ++i) out[i] = i < count ? int16_t(w[size_t(i)]) : 0;
    Invalidate();
}

void ListPane::ApplyFont() {
    int size = intField(control_, L::TextSize);
    std::string_view name = strView(stringField(control_, L::TextFont));
    // Defaults to "System" at size 12. The new font is acquired before the old one is released.
    HFONT made = acquireFont(name.empty() ? "System" : name, size > 0 ? size : 12, boolField(control_, L::Bold),
                             boolField(control_, L::Italic), boolField(control_, L::Underline));
    if (font_) releaseFont(font_);
    font_ = made;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    textHeight_ = std::max(int(tm.tmHeight), 1);
    ascent_ = tm.tmAscent;
    rowHeight_ = textHeight_;
    // Hierarchical lists get rows at least 18 high: text heights up to 18 give 18, and 19 stays
    // 19.
    if (Hierarchical() && rowHeight_ < 19) rowHeight_ = 18;
    RowsChanged();  // the page holds another number of rows
}

void ListPane::ScrollTo(int first) {
    // Clamped to the last full page, so ScrollTo(RowCount()) shows the bottom.
    first = std::clamp(first, 0, std::max(0, RowCount() - VisibleRows()));
    if (first == firstVisible_) return;
    // The editor sits over a row position, so it is committed before the view moves.
    if (editor_) CommitEditor();
    // pendingScroll_ adds up the rows moved until the deferred update scrolls the screen. The
    // thumb moves now unless a full scroll bar update is already owed.
    pendingScroll_ += first - firstVisible_;
    firstVisible_ = first;
    if (scrollBar_ && !scrollBarOwed_) SetScrollPos(scrollBar_, SB_CTL, first, TRUE);
    QueueDeferredWork();
}

void ListPane::RunDeferredUpdate() {
    // Cleared first, so work done during the update can queue another pass.
    queued_ = false;
    int delta = pendingScroll_;
    pendingScroll_ = 0;
    // A whole repaint makes moving the rows already on the screen pointless.
    bool repaintAll = repaintOwed_;
    BringUpToDate();
    if (!hwnd || delta == 0 || repaintAll) return;
    RECT rows{1, RowsTop() - bounds.top, width - kScrollBarWidth, height - 1};
    // Shifts the rows area by the accumulated rows; a positive delta moves the content up.
    ScrollWindowEx(hwnd, 0, -delta * rowHeight_, &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(hwnd);
}

void ListPane::ShowRow(int row) {
    // Scrolls as little as possible. A row below the page becomes the bottom row: with 4 visible
    // and first 0, row 6 gives ScrollTo(3).
    if (row < 0) return;
    if (row < firstVisible_) ScrollTo(row);
    else if (row >= firstVisible_ + VisibleRows()) ScrollTo(row - VisibleRows() + 1);
}

// ---- the inline editor ----
void ListPane::OpenEditor(int row, int column) {
    CloseEditor();
    // Rows above the page get no editor. The left edge mirrors DrawRow's text position, including
    // the picture slot, and the editor is at least 8 pixels wide.
    if (!hwnd || row < firstVisible_) return;
    int top = RowsTop() + (row - firstVisible_) * rowHeight_;
    int left = ColumnLeft(column) + (column == 0 ? Indent(row) : 4);
    const ListCell* cell = model_.row(row).find(column);
    if (column == 0 && cell && cell->picture) left += kSlot;
    int right = ColumnLeft(column) + ColumnWidth(column);
    int editTop = top + (rowHeight_ - textHeight_) / 2;
    Str text = Str::adopt(CellText(row, column));
    editor_ = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, left - bounds.left,
                              editTop - bounds.top, std::max(right - left, 8), textHeight_, hwnd, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!editor_) return;
    editRow_ = row;
    editColumn_ = column;
    if (font_) SendMessageA(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    // The whole text is selected, and the row is repainted, since DrawRow skips the cell being
    // edited.
    SendMessageA(editor_, EM_SETSEL, 0, -1);
    SetFocus(editor_);
    InvalidateRow(row);
}

void ListPane::CommitEditor() {
    if (!editor_) return;
    int n = GetWindowTextLengthA(editor_);
    std::string text(size_t(n) + 1, '\0');
    // The buffer holds n characters plus the terminator and is then trimmed to n.
    GetWindowTextA(editor_, text.data(), n + 1);
    text.resize(size_t(n));
    int row = editRow_, column = editColumn_;
    if (model_.valid(row)) {
        Str s(text);
        strAssign(&model_.row(row).make(column).text, s.get());
    }
    CloseEditor();
    // CellAction is raised after the editor is closed, with the saved row and column.
    raiseEvent(control_, "CellAction", row, column);
}

void ListPane::CloseEditor() {
    if (!editor_) return;
    HWND e = editor_;
    // Cleared before DestroyWindow, so any CommitEditor or CloseEditor reached while the window is
    // destroyed finds no editor. Focus returns to the pane only if the editor had it.
    editor_ = nullptr;
    bool hadFocus = GetFocus() == e;
    DestroyWindow(e);
    if (hadFocus && hwnd) SetFocus(hwnd);
    InvalidateRow(editRow_);
    editRow_ = editColumn_ = -1;
}

// ---- drawing ----
void ListPane::DrawHeadings(HDC dc) {
    int count = std::clamp(intField(control_, L::ColumnCount), 1, 63);
    int top = bounds.top + 1;
    for (int c = 0; c < count; ++c) {
        int left = ColumnLeft(c);
        // The last heading also covers the width above the scroll bar.
        int right = left + ColumnWidth(c) + (c == count - 1 ? kScrollBarWidth - 1 : 0);
        RECT r{left, top, right, top + HeadingHeight()};
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (c == sortColumn_ ? DFCS_PUSHED : 0));
        InflateRect(&r, -3, 0);
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextA(dc, strCView(headings_[c]), strLength(headings_[c]), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SetTextAlign(dc, TA_BASELINE);
    }
}

void ListPane::DrawRow(HDC dc, void* state, int row, int top) {
    const ListRow& r = model_.row(row);
    int right = bounds.right - kScrollBarWidth;
    bool selected = r.selected;
    if (selected) fillRect(dc, bounds.left + 1, top, right, top + rowHeight_, GetSysColor(COLOR_HIGHLIGHT));
    // Disabled rows are grey, and selected rows use the highlight text colour.
    COLORREF textColour = !enabled ? grey(0x8888) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
    int count = std::clamp(intField(control_, L::ColumnCount), 1, 63);
    int listStyle = (boolField(control_, L::Bold) ? kCellBold : 0) | (boolField(control_, L::Italic) ? kCellItalic : 0) |
                    (boolField(control_, L::Underline) ? kCellUnderline : 0);
    int size = intField(control_, L::TextSize);
    std::string_view fontName = strView(stringField(control_, L::TextFont));
    for (int c = 0; c < count; ++c) {
        int colLeft = ColumnLeft(c), colRight = std::min(colLeft + ColumnWidth(c), right);
        int x = colLeft + (c == 0 ? Indent(row) : 4);
        if (c == 0 && r.kind != kPlainRow) {
            // The triangle sits at depth*12+4, which is the same position ClickRow hit-tests.
            // Expanded folders point down and collapsed ones point right.
            int tx = colLeft + (Hierarchical() ? r.depth * 12 : 0) + 4;
            int ty = top + (rowHeight_ - kTriangle) / 2;
            POINT pts[3];
            if (r.kind == kExpandedFolder) {
                pts[0] = {tx, ty + 3}; pts[1] = {tx + kTriangle, ty + 3}; pts[2] = {tx + kTriangle / 2, ty + kTriangle - 2};
            } else {
                pts[0] = {tx + 3, ty}; pts[1] = {tx + 3, ty + kTriangle}; pts[2] = {tx + kTriangle - 2, ty + kTriangle / 2};
            }
            HBRUSH b = CreateSolidBrush(textColour);
            HGDIOBJ oldBrush = SelectObject(dc, b);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, pts, 3);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(b);
        }
        if (row == editRow_ && c == editColumn_) continue;
        const ListCell* cell = r.find(c);
        if (cell && cell->picture && c == 0) {
            int pw = 0, ph = 0;
            if (PictureImage* img = pictureImageOf(cell->picture)) img->size(&pw, &ph);
            // Without a graphics state the picture is not drawn, but its slot is still reserved.
            if (state)
                drawPicture(static_cast<GraphicsState*>(state), cell->picture, x + (kSlot - pw) / 2,
                            top + (rowHeight_ - ph) / 2, kNaturalSize, kNaturalSize, 0, 0, kNaturalSize, kNaturalSize);
            x += kSlot;
        }
        int type = CellType(row, c);
        if (type == kCellCheckBox) {
            RECT box{x + 3, top + (rowHeight_ - 13) / 2, x + 16, top + (rowHeight_ - 13) / 2 + 13};
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (cell && cell->check ? DFCS_CHECKED : 0));
            x += kSlot;
        }
        Str text = Str::adopt(CellText(row, c));
        if (text.length() == 0) continue;
        int style = listStyle | (cell ? cell->style : 0);
        // The list-wide style and the cell's style are combined, and a font is acquired for each
        // drawn cell and released after it.
        HFONT f = acquireFont(fontName.empty() ? "System" : fontName, size > 0 ? size : 12, style & kCellBold,
                              style & kCellItalic, style & kCellUnderline);
        HGDIOBJ oldFont = f ? SelectObject(dc, f) : nullptr;
        auto measure = [dc](std::string_view s) {
            SIZE sz{};
            GetTextExtentPoint32A(dc, s.data(), int(s.size()), &sz);
            return int(sz.cx);
        };
        std::string shown(text.view());
        // Editable cells are only clipped; other cells are shortened with "...".
        if (type != kCellEditable) shown = shortenToFit(shown, colRight - x - 2, measure);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColour);
        RECT clip{x, top, colRight, top + rowHeight_};
        // The text box is centred vertically in the row, and ascent_ moves the point down to the
        // baseline.
        ExtTextOutA(dc, x, top + (rowHeight_ - textHeight_) / 2 + ascent_, ETO_CLIPPED, &clip, shown.data(),
                    UINT(shown.size()), nullptr);
        if (oldFont) SelectObject(dc, oldFont);
        if (f) releaseFont(f);
    }
    // The focus rectangle is drawn only when this pane has the window's focus.
    if (row == focusRow_ && focusPane() == this) {
        RECT fr{bounds.left + 1, top, right, top + rowHeight_};
        DrawFocusRect(dc, &fr);
    }
}

void ListPane::DrawContent(void* state) {
    // A paint that comes before the loop's pass brings the scroll bar along.
    if (scrollBarOwed_ && !closing) UpdateScrollBar();
    if (!Shown() || closing || !dc) return;
    int saved = SaveDC(dc);
    // Hierarchical lists get a light grey background, and only rows that fit whole are drawn.
    fillRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom, Hierarchical() ? grey(0xEEEE) : RGB(255, 255, 255));
    if (HasHeading()) DrawHeadings(dc);
    int bottom = bounds.bottom - 1;
    int top = RowsTop();
    for (int row = firstVisible_; row < RowCount() && top + rowHeight_ <= bottom; ++row, top += rowHeight_)
        DrawRow(dc, state, row, top);
    if (enabled) {
        line(dc, bounds.left + 1, bounds.bottom - 2, bounds.left + 1, bounds.top + 1, grey(0xAAAA));
        line(dc, bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.top + 1, grey(0xAAAA));
        line(dc, bounds.right - 2, bounds.top + 1, bounds.right - 2, bounds.bottom - 2, RGB(255, 255, 255));
        line(dc, bounds.left + 1, bounds.bottom - 2, bounds.right - 1, bounds.bottom - 2, RGB(255, 255, 255));
    }
    HBRUSH frame = CreateSolidBrush(enabled ? RGB(0, 0, 0) : grey(0x5555));
    RECT all = bounds.rect();
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
    RestoreDC(dc, saved);
}

// ---- mouse ----
bool ListPane::MouseDown(int x, int y, int modifiers) {
    if (!enabled) return true;
    // A click above the rows sorts by the clicked heading and never changes the selection.
    if (y < RowsTop()) {
        if (HasHeading() && y >= bounds.top + 1) SortBy(ColumnAt(x));
        return true;
    }
    PaneGuard guard(this);
    // The pane takes focus first; the focus handlers can close it.
    if (CanTakeFocus() && focusPane() != this) {
        focusPaneInWindow(this);
        if (!guard) return true;
    }
    int row = RowAt(y);
    int column = ColumnAt(x);
    // A click below the last row commits any edit and clears the selection.
    if (row >= RowCount()) {
        if (editor_) CommitEditor();
        if (!guard) return true;
        SelectOnly(-1);
        return true;
    }
    ClickRow(row, column, x, modifiers);
    return true;
}

void ListPane::ClickRow(int row, int column, int x, int modifiers) {
    PaneGuard guard(this);
    ObjRef hold = ObjRef::borrow(control_);
    // The cell first: editors and disclosure triangles take the click.
    if (CellType(row, column) == kCellEditable && !bound()) {
        if (editor_) CommitEditor();
        if (!guard) return;
        OpenEditor(row, column);
        return;
    }
    if (editor_) CommitEditor();
    if (!guard) return;
    const ListRow& r = model_.row(row);
    if (column == 0 && r.kind != kPlainRow) {
        int tx = ColumnLeft(0) + (Hierarchical() ? r.depth * 12 : 0) + 4;
        // The hit range matches the triangle's drawn position.
        if (x >= tx && x < tx + kTriangle) {
            SetExpanded(row, r.kind == kCollapsedFolder);
            return;
        }
    }
    bool shift = modifiers & kModifierShift, control = modifiers & kModifierControl;
    if (CellType(row, column) == kCellCheckBox && !bound()) {
        int boxLeft = ColumnLeft(column) + (column == 0 ? Indent(row) : 4);
        if (x >= boxLeft && x < boxLeft + kSlot) {
            ListCell& cell = model_.row(row).make(column);
            cell.check = !cell.check;
            InvalidateRow(row);
            raiseEvent(control_, "CellAction", row, column);
            if (!guard) return;
        }
    }
    // With dragging enabled, an unselected row is selected silently, so the selectOnly in the
    // plain-click branch below finds nothing left to change.
    if (boolField(control_, L::EnableDrag) && !shift && !control && !model_.row(row).selected) {
        ++suppress_;
        model_.selectOnly(row);
        --suppress_;
        Invalidate();
    }
    // Double-click: the same modifiers on the same, selected row within the
    // system's time (a quick click on another selected row is no double-click).
    DWORD now = GetTickCount() / 60;
    if (now - lastClickTime_ < GetDoubleClickTime() / 60 && model_.row(row).selected &&
        modifiers == lastClickModifiers_ && row == lastClickRow_) {
        lastClickModifiers_ = -1;
        raiseControlEvent(control_, "Listbox", "DoubleClick");
        return;
    }
    ChangeSelection([&] {
        bool changed = false;
        toggleDrag_ = false;
        // Control toggles the row and starts a toggle drag. Shift extends from the anchor, or from
        // the only selected row. A plain click selects only this row and alone records
        // lastClickTime_.
        if (control && Multiple()) {
            anchorWasSelected_ = model_.row(row).selected;
            toggleDrag_ = true;
            changed = model_.select(row, !anchorWasSelected_);
        } else if (shift && Multiple()) {
            int from = anchor_;
            if (model_.selectedCount() == 1) from = model_.firstSelected();
            if (from < 0) from = row;
            changed = model_.selectRange(from, row);
        } else {
            changed = model_.selectOnly(row);
            lastClickTime_ = now;
        }
        return changed;
    });
    if (!guard) return;
    // Captures the mouse so MouseDrag follows the drag from this row.
    anchor_ = row;
    lastDragRow_ = row;
    focusRow_ = row;
    ShowRow(row);
    lastClickModifiers_ = modifiers;
    lastClickRow_ = row;
    setMouseCapturePane(this);
}

void ListPane::DragToRow(int row) {
    if (row == lastDragRow_ || !model_.valid(row)) return;
    lastDragRow_ = row;
    focusRow_ = row;
    ChangeSelection([&] {
        // A single-selection list, or one with no anchor, just moves the selection. A range drag
        // makes anchor..row the whole selection.
        if (!Multiple() || anchor_ < 0) return model_.selectOnly(row);
        if (!toggleDrag_) return model_.selectRange(anchor_, row);
        // A toggle drag gives each row between the anchor and the current row the opposite of the
        // anchor's original state and leaves other rows as they are.
        bool changed = false;
        int from = std::min(anchor_, row), to = std::max(anchor_, row);
        for (int i = from; i <= to; ++i) changed |= model_.select(i, !anchorWasSelected_);
        return changed;
    });
}

void ListPane::MouseDrag(int x, int y) {
    (void)x;
    if (!model_.count()) return;
    if (y < RowsTop()) {
        // Dragging above the rows at the top of a single-selection list clears the selection.
        // Otherwise the list scrolls one row and the selection follows the edge row.
        if (firstVisible_ == 0 && !Multiple()) {
            lastDragRow_ = -1;
            SelectOnly(-1);
            return;
        }
        ScrollTo(firstVisible_ - 1);
        DragToRow(firstVisible_);
    } else if (y >= RowsTop() + VisibleRows() * rowHeight_) {
        ScrollTo(firstVisible_ + 1);
        DragToRow(std::min(firstVisible_ + VisibleRows() - 1, RowCount() - 1));
    } else {
        DragToRow(std::min(RowAt(y), RowCount() - 1));
    }
}

// ---- keys ----
void ListPane::MoveSelection(int delta, int modifiers) {
    int n = RowCount();
    if (!n) return;
    // Moving down starts from the last selected row and moving up from the first. With rows 2 and
    // 5 selected, down goes to 6. With nothing selected, down goes to row 0 and up to the last
    // row.
    int current = delta < 0 ? model_.firstSelected() : -1;
    if (delta > 0)
        for (int i = n - 1; i >= 0; --i)
            if (model_.row(i).selected) {
                current = i;
                break;
            }
    int target = current < 0 ? (delta > 0 ? 0 : n - 1) : std::clamp(current + delta, 0, n - 1);
    PaneGuard guard(this);
    if ((modifiers & kModifierShift) && Multiple() && anchor_ >= 0) {
        ChangeSelection([&] { return model_.selectRange(anchor_, target); });
    } else {
        anchor_ = target;
        SelectOnly(target);
    }
    if (!guard) return;
    InvalidateRow(focusRow_);
    focusRow_ = target;
    InvalidateRow(target);
    ShowRow(target);
}

bool ListPane::KeyDown(int key, int, int modifiers) {
    PaneGuard guard(this);
    {
        char one[2] = {char(key), 0};
        Str k = Str::adopt(strFromView(std::string_view(one, 1)));
        ObjRef hold = ObjRef::borrow(control_);
        // The KeyDown handler sees the key as a one-character string first; a true result consumes
        // the key.
        if (raiseBooleanEvent(control_, "KeyDown", k.get())) return true;
        if (!guard) return true;
    }
    if (editor_) {
        // While editing, 13 commits and 27 cancels. Other keys return false.
        if (key == 13) {
            CommitEditor();
            return true;
        }
        if (key == 27) {
            CloseEditor();
            return true;
        }
        return false;
    }
    switch (key) {
    // 1 and 4 scroll to the top and bottom, 11 and 12 scroll by a page, and 30 and 31 move the
    // selection.
    case 1: ScrollTo(0); return true;
    case 4: ScrollTo(RowCount()); return true;
    case 11: ScrollTo(firstVisible_ - VisibleRows()); return true;
    case 12: ScrollTo(firstVisible_ + VisibleRows()); return true;
    case 30: MoveSelection(-1, modifiers); return true;
    case 31: MoveSelection(1, modifiers); return true;
    // The left and right arrows (which arrive untranslated) and the command
    // codes 28 and 29 collapse and expand the selected folder.
    case 28: case 37: return ExpandSelectedFolder(false);
    case 29: case 39: return ExpandSelectedFolder(true);
    default: return false;
    }
}

bool ListPane::ExpandSelectedFolder(bool expand) {
    const int row = model_.firstSelected();
    // Acts only in hierarchical lists, on the first selected row, and only when its kind matches
    // the request. Otherwise the key is reported unhandled.
    if (!Hierarchical() || row < 0 || row >= RowCount()) return false;
    if (model_.row(row).kind != (expand ? kCollapsedFolder : kExpandedFolder)) return false;
    SetExpanded(row, expand);
    return true;
}

void ListPane::Scroll(int code, int position) {
    switch (code) {
    case SB_LINEUP: ScrollTo(firstVisible_ - 1); break;
    case SB_LINEDOWN: ScrollTo(firstVisible_ + 1); break;
    case SB_PAGEUP: ScrollTo(firstVisible_ - VisibleRows()); break;
    case SB_PAGEDOWN: ScrollTo(firstVisible_ + VisibleRows()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(position); break;
    case SB_TOP: ScrollTo(0); break;
    // RowCount is clamped by ScrollTo to the last full page.
    case SB_BOTTOM: ScrollTo(RowCount()); break;
    default: break;
    }
}

// ---- focus, bounds, closing ----
bool ListPane::CanTakeFocus() { return enabled && Shown(); }

void ListPane::TakeFocus() {
    if (hwnd && !editor_) SetFocus(hwnd);
    Invalidate();
    PaneGuard guard(this);
    ObjRef hold = ObjRef::borrow(control_);
    // GotFocus is raised and then the focus action part runs; the guard and hold keep the control
    // alive across both.
    raiseControlEvent(control_, "Listbox", "GotFocus");
    runActionPartIn(control_, L::GotFocusAction);
}

void ListPane::LoseFocus() {
    // An open edit is committed when focus leaves.
    if (editor_) CommitEditor();
    Invalidate();
    ObjRef hold = ObjRef::borrow(control_);
    raiseControlEvent(control_, "Listbox", "LostFocus");
    runActionPartIn(control_, L::LostFocusAction);
}

bool ListPane::SetBounds(const PaneBounds& b, bool redraw) {
    // When the base returns true, nothing more is done. Otherwise the scroll bar moves, and widths
    // and the page are recomputed for the new size.
    if (Pane::SetBounds(b, redraw)) return true;
    if (scrollBar_)
        MoveWindow(scrollBar_, width - kScrollBarWidth, 1, kScrollBarWidth - 1, std::max(height - 2, 0), redraw);
    LayoutColumns();
    RowsChanged();
    return false;
}

bool ListPane::MenuCommand(void* menuItem) {
    (void)menuItem;
    // Handles no menu commands.
    return false;
}

void ListPane::Close() {
    // Close runs once. The editor, queued update, scroll bar property, cell references and
    // selection receivers are dropped before the base Close.
    if (closing) return;
    CloseEditor();
    unqueueDeferredUpdate(this);
    if (scrollBar_) {
        RemovePropA(scrollBar_, kInstanceProperty);
        scrollBar_ = nullptr;
    }
    model_.clear();
    clearReceivers(selectionReceivers_);
    Pane::Close();
}

}  // namespace rt
