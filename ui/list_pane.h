// Listbox: the control the runtime draws itself. A "KX_Pane" child window
// with a vertical scroll bar at its right edge and, when HasHeading is set, a
// row of heading buttons above the rows. The rows (ListModel) live here; a
// bound list provider, when set, supplies the row count and the cell texts.
#pragma once

#include <string>
#include <vector>

#include "object/string_value.h"
#include "ui/deferred_updates.h"
#include "ui/list_model.h"
#include "ui/pane.h"
#include "ui/receiver_list.h"

namespace rt {

class WindowPane;

class ListPane : public Pane, public DeferredUpdate {
public:
    ListPane(Pane* parent, const PaneBounds& bounds, ObjectInstance* control);
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    ListModel& model() { return model_; }
    ObjectInstance* control() const { return control_; }
    bool bound() const;  // rows come from a provider

    // ---- rows and cells (indexes already checked by the caller) ----
    int RowCount();
    // New reference: the cell text (from the provider when bound).
    StringValue* CellText(int row, int column);
    void InvalidateRow(int row);
    // The count or order changed. The scroll bar and the repaint are owed,
    // not done: a hundred thousand added rows cost one update of each, paid
    // at the next paint or when the application is back in the event loop.
    void RowsChanged();
    // Pays what RowsChanged left owing now (the scroll bar's range, one
    // invalidation of the whole pane).
    void BringUpToDate();
    // The provider's rows changed: take its count again.
    void ReloadFromProvider();

    // ---- selection, each change reported unless suppressed ----
    void SelectOnly(int row);
    void SetSelected(int row, bool on);
    // Redraws only the rows whose selection changed (no flicker of the rest).
    template <typename F>
    void ChangeSelection(F&& change) {
        ReportChanging();
        std::vector<bool> before = VisibleSelection();
        bool changed = change();
        if (changed) {
            InvalidateSelectionChanges(before);
            ReportChanged();
        }
    }
    // Selected flags of the rows on view, top first.
    std::vector<bool> VisibleSelection();
    void InvalidateSelectionChanges(const std::vector<bool>& before);
    void AddSelectionReceiver(ObjectInstance* receiver) { addReceiver(selectionReceivers_, receiver); }
    void RemoveSelectionReceiver(ObjectInstance* receiver) { removeReceiver(selectionReceivers_, receiver); }

    // ---- folders, headings, sorting, columns, fonts ----
    void SetExpanded(int row, bool expanded);
    StringValue* Heading(int column) const { return headings_[size_t(column)]; }
    void SetHeading(int column, StringValue* name);
    void SortBy(int column);
    int sortColumn() const { return sortColumn_; }
    void LayoutColumns();  // computes the widths into the control object
    void ApplyFont();
    void ScrollTo(int firstRow);
    void ShowRow(int row);
    int firstVisible() const { return firstVisible_; }
    int RowHeight() const { return rowHeight_; }
    // Top of the rows area (window coordinates).
    int RowsTop() const;
    int VisibleRows() const;
    // Opens the inline editor over a cell / commits it / cancels it.
    void OpenEditor(int row, int column);
    void CommitEditor();
    void CloseEditor();
    bool editing() const { return editor_ != nullptr; }

    // ---- Pane ----
    void DrawContent(void* graphicsState) override;
    bool MouseDown(int x, int y, int modifiers) override;
    void MouseDrag(int x, int y) override;
    bool KeyDown(int key, int unused, int modifiers) override;
    // The wheel scrolls three rows a notch.
    bool MouseWheel(int delta) override;
    void TakeFocus() override;
    void LoseFocus() override;
    bool CanTakeFocus() override;
    bool SetBounds(const PaneBounds& bounds, bool redraw) override;
    void Close() override;
    void Scroll(int scrollCode, int position) override;
    bool MenuCommand(void* menuItem) override;
    void RunDeferredUpdate() override;

protected:
    void Teardown() override;

private:
    bool Multiple() const;
    bool Hierarchical() const;
    // Expands or collapses the selected row when it is a folder; false otherwise.
    bool ExpandSelectedFolder(bool expand);
    bool HasHeading() const;
    int HeadingHeight() const;
    int ColumnWidth(int column) const;
    int ColumnLeft(int column) const;
    int ColumnAt(int x) const;
    int RowAt(int y) const;
    int Indent(int row) const;
    int CellType(int row, int column);
    void ReportChanging();
    void ReportChanged();
    void UpdateScrollBar();
    void QueueDeferredWork();
    void ClickRow(int row, int column, int x, int modifiers);
    void DragToRow(int row);
    void MoveSelection(int delta, int modifiers);
    void DrawRow(HDC dc, void* state, int row, int top);
    void DrawHeadings(HDC dc);

    ObjectInstance* control_;
    ListModel model_;
    HWND scrollBar_ = nullptr;
    HWND editor_ = nullptr;
    int editRow_ = -1, editColumn_ = -1;
    int anchor_ = -1;
    bool anchorWasSelected_ = false;
    bool toggleDrag_ = false;
    int focusRow_ = -1;
    int firstVisible_ = 0;
    int lastDragRow_ = -1;
    DWORD lastClickTime_ = 0;
    int lastClickModifiers_ = -1;
    int lastClickRow_ = -1;
    int suppress_ = 0;
    bool reportingChange_ = false;
    int sortColumn_ = -1;
    int pendingScroll_ = 0;
    bool queued_ = false;
    // Owed by RowsChanged: the scroll bar's range and position, and one
    // invalidation of the whole pane.
    bool scrollBarOwed_ = false;
    bool repaintOwed_ = false;
    ReceiverNode* selectionReceivers_ = nullptr;
    StringValue* headings_[kListColumns] = {};
    HFONT font_ = nullptr;
    int rowHeight_ = 16;
    int ascent_ = 12;
    int textHeight_ = 16;
};

}  // namespace rt
