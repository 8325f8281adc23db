// The Listbox entry points. Properties keep their values in the object so
// that they can be set before the pane exists; rows live in the pane. Row and
// cell indexes outside the list raise OutOfBoundsException; column indexes
// of the column-type and heading accessors outside 0..63 are ignored.
#include <algorithm>

#include "object/class_registry.h"
#include "object/object.h"
#include "object/string_value.h"
#include "ui/control_fields.h"
#include "ui/control_panes.h"
#include "ui/data_binding.h"
#include "ui/interface_call.h"
#include "ui/list_entry_points.h"
#include "ui/list_bound_parts.h"
#include "ui/list_pane.h"

namespace rt {
namespace {
namespace L = controlLayout::listbox;

// Returns the list's ListPane, or null while the control has no pane. Callers treat null as "no
// pane yet" and fall back to the values kept in the object, or to defaults such as 0 or -1.
ListPane* listPane(ObjectInstance* list) { return controlPaneAs<ListPane>(list); }

// The pane whose row is valid; raises OutOfBoundsException otherwise.
ListPane* paneForRow(ObjectInstance* list, int row) {
    ListPane* pane = listPane(list);
    // A null pane also counts as out of bounds, so row accessors raise before the window opens.
    // For a bound list, RowCount counts the empty rows appended at the last provider reload.
    if (!pane || row < 0 || row >= pane->RowCount()) raiseBuiltinException(BuiltinException::OutOfBounds);
    return pane;
}

// The column is checked against the 64 cell slots (kListColumns), not against the ColumnCount
// property, so a cell beyond the visible columns can still be read and written. The column test
// runs before the row test.
ListPane* paneForCell(ObjectInstance* list, int row, int column) {
    if (column < 0 || column >= kListColumns) raiseBuiltinException(BuiltinException::OutOfBounds);
    return paneForRow(list, row);
}

// An editing pane (not bound to a provider) or null.
ListPane* editablePane(ObjectInstance* list) {
    // The row-editing entry points get their pane from here, so on a bound list they do nothing
    // instead of raising.
    ListPane* pane = listPane(list);
    return pane && !pane->bound() ? pane : nullptr;
}

// Shared by the three cell-style setters, where bit is kCellBold, kCellItalic or kCellUnderline. A
// bound list is ignored only after the bounds check, so bad indexes still raise. The cell is
// created on demand. The row is repainted only when the style byte changes: setting bold on a cell
// whose style is already 1 leaves it 1 and skips the repaint.
void setCellStyle(ObjectInstance* list, int row, int column, uint8_t bit, bool on) {
    ListPane* pane = paneForCell(list, row, column);
    if (pane->bound()) return;
    ListCell& cell = pane->model().row(row).make(column);
    uint8_t style = on ? (cell.style | bit) : (cell.style & ~bit);
    if (style == cell.style) return;
    cell.style = style;
    pane->InvalidateRow(row);
}

// Reads one style bit. A cell never created reports 0, so rows appended by a provider reload,
// which have no cells, read 0.
int cellStyle(ObjectInstance* list, int row, int column, uint8_t bit) {
    ListPane* pane = paneForCell(list, row, column);
    const ListCell* cell = pane->model().row(row).find(column);
    return cell && (cell->style & bit) ? 1 : 0;
}

// Returns -1 when there is no pane or the list is bound. Otherwise the model picks the index: the
// end of the list, or under the folder whose ExpandRow handler is running. That index is stored as
// LastIndex before the pane schedules its update.
int addRow(ObjectInstance* list, StringValue* text, ListRowKind kind) {
    ListPane* pane = editablePane(list);
    if (!pane) return -1;
    int index = pane->model().addRow(text, kind);
    intField(list, L::LastIndex) = index;
    pane->RowsChanged();
    return index;
}

// Before the pane exists, font changes only update the object fields; ListPane::Create applies
// them later through ApplyFont.
void refreshFont(ObjectInstance* list) {
    if (ListPane* pane = listPane(list)) pane->ApplyFont();
}

}  // namespace
}  // namespace rt

extern "C" {
using namespace rt;

// ---- rows ----
void RuntimeListEmpty(ObjectInstance* list) {
    // The lambda reports whether a selection existed before the clear, so ChangeSelection knows
    // whether the selection changed. The editor is closed before the rows go, because it refers to
    // its row by index.
    ListPane* pane = editablePane(list);
    if (!pane) return;
    // The guard is tested after the selection report, because handlers run there can close the
    // pane. RowsChanged is then skipped for a pane that is gone.
    PaneGuard guard(pane);
    pane->ChangeSelection([&] {
        bool hadSelection = pane->model().firstSelected() >= 0;
        pane->CloseEditor();
        pane->model().clear();
        return hadSelection;
    });
    if (guard) pane->RowsChanged();
}
void RuntimeListAddRow(ObjectInstance* list, StringValue* text) { addRow(list, text, kPlainRow); }
// Adds a collapsed folder row. Like AddRow, it nests under the folder being expanded when called
// from an ExpandRow handler.
void RuntimeListAddParent(ObjectInstance* list, StringValue* text) { addRow(list, text, kCollapsedFolder); }
// Inserted rows are always plain and top-level, whatever folder is expanding. The model clamps the
// index, so 99 on a 3-row list becomes 3, and the clamped value is stored as LastIndex.
void RuntimeListInsertRow(ObjectInstance* list, int32_t index, StringValue* text) {
    ListPane* pane = editablePane(list);
    if (!pane) return;
    intField(list, L::LastIndex) = pane->model().insertRow(index, text);
    pane->RowsChanged();
}
void RuntimeRemoveRow(ObjectInstance* list, int32_t index) {
    // The bounds check comes first, so a bad index raises even on a bound list.
    ListPane* pane = paneForRow(list, index);
    if (pane->bound()) return;
    // The selected flag is read before removal, since afterwards the index names another row. Only
    // removing a selected row goes through ChangeSelection and its reports.
    bool wasSelected = pane->model().row(index).selected;
    // The editor holds a row index that the removal would shift, so it is closed first.
    if (pane->editing()) pane->CloseEditor();
    PaneGuard guard(pane);
    if (wasSelected)
        pane->ChangeSelection([&] {
            pane->model().removeRow(index);
            return true;
        });
    else
        pane->model().removeRow(index);
    if (guard) pane->RowsChanged();
}
// Goes through CellText, so a bound list reads column 0 of the provider's tuple. The caller
// receives a locked string.
StringValue* RuntimeGetRow(ObjectInstance* list, int32_t index) { return paneForRow(list, index)->CellText(index, 0); }
void RuntimeSetRow(ObjectInstance* list, int32_t index, StringValue* text) {
    ListPane* pane = paneForRow(list, index);
    if (pane->bound()) return;
    // make(0) creates the column-0 cell when it is missing; strAssign replaces its text.
    strAssign(&pane->model().row(index).make(0).text, text);
    pane->InvalidateRow(index);
}
// The second argument is unused here. The same signature serves indexed accessors such as
// listColumnTypeGetter, where it is the column.
int32_t listCountGetter(ObjectInstance* list, int32_t) {
    ListPane* pane = listPane(list);
    return pane ? pane->RowCount() : 0;
}
// LastIndex lives in the object, so it is readable with no pane; a null list reads 0.
int32_t listLastIndexGetter(ObjectInstance* list, int32_t) { return list ? intField(list, L::LastIndex) : 0; }

// ---- selection ----
int32_t listSelectionGetter(ObjectInstance* list, int32_t) {
    ListPane* pane = listPane(list);
    // Returns -1 with no pane or no selection. In a multiple-selection list this is the lowest
    // selected row.
    return pane ? pane->model().firstSelected() : -1;
}
// SelectOnly with an index outside the rows, such as -1, clears the selection. The row is scrolled
// into view only when it is valid and the pane survived the Change handlers.
void listSelectionSetter(ObjectInstance* list, int32_t, int32_t index) {
    if (ListPane* pane = listPane(list)) {
        PaneGuard guard(pane);
        pane->SelectOnly(index);
        if (guard) pane->ShowRow(pane->model().valid(index) ? index : -1);
    }
}
StringValue* listTextGetter(ObjectInstance* list, int32_t) {
    ListPane* pane = listPane(list);
    int row = pane ? pane->model().firstSelected() : -1;
    // Returns the column-0 text of the first selected row, or nil when nothing is selected or
    // there is no pane.
    return row >= 0 ? pane->CellText(row, 0) : nullptr;
}
// Writes only on an editable pane that has a selection; otherwise the call is ignored.
void listTextSetter(ObjectInstance* list, int32_t, StringValue* text) {
    ListPane* pane = editablePane(list);
    int row = pane ? pane->model().firstSelected() : -1;
    if (row < 0) return;
    strAssign(&pane->model().row(row).make(0).text, text);
    pane->InvalidateRow(row);
}
int32_t listSelCountGetter(ObjectInstance* list, int32_t) {
    ListPane* pane = listPane(list);
    return pane ? pane->model().selectedCount() : 0;
}
int32_t listGetSelected(ObjectInstance* list, int32_t row) {
    // Both selection accessors skip the bound check, so selection works on bound lists as well.
    return paneForRow(list, row)->model().row(row).selected ? 1 : 0;
}
// Only the low byte counts as the Boolean, so 256 means false and 257 means true.
void listSetSelected(ObjectInstance* list, int32_t row, int32_t on) { paneForRow(list, row)->SetSelected(row, (on & 0xFF) != 0); }

// ---- columns ----
int32_t listColumnCountGetter(ObjectInstance* list, int32_t) { return list ? intField(list, L::ColumnCount) : 0; }
// The count is kept in the object, clamped to 1..63: 0 becomes 1 and 100 becomes 63. Column widths
// are recomputed only when a pane exists.
void listColumnCountSetter(ObjectInstance* list, int32_t, int32_t count) {
    if (!list) return;
    intField(list, L::ColumnCount) = std::clamp(count, 1, 63);
    if (ListPane* pane = listPane(list)) pane->LayoutColumns();
}
StringValue* listColumnWidthsGetter(ObjectInstance* list, int32_t) { return list ? copyStringField(list, L::ColumnWidths) : nullptr; }
// The widths text is kept in the object; LayoutColumns parses it again on each layout.
void listColumnWidthsSetter(ObjectInstance* list, int32_t, StringValue* widths) {
    if (!list) return;
    setStringField(list, L::ColumnWidths, widths);
    if (ListPane* pane = listPane(list)) pane->LayoutColumns();
}
// Column types are 64 bytes in the object starting at ColumnTypes. A type set on a cell overrides
// the column's type when the pane draws or hit-tests.
int32_t listColumnTypeGetter(ObjectInstance* list, int32_t column) {
    if (!list || column < 0 || column >= kListColumns) return 0;
    return objectField<uint8_t>(list, L::ColumnTypes + column);
}
// The whole pane is repainted, because a column type affects every row.
void listColumnTypeSetter(ObjectInstance* list, int32_t column, int32_t type) {
    if (!list || column < 0 || column >= kListColumns) return;
    objectField<uint8_t>(list, L::ColumnTypes + column) = uint8_t(type);
    if (ListPane* pane = listPane(list)) pane->Invalidate();
}
// Headings live in the pane, so without one this returns nil and listSetHeading is ignored.
// strLock hands the caller its own reference.
StringValue* listGetHeading(ObjectInstance* list, int32_t column) {
    ListPane* pane = listPane(list);
    if (!pane || column < 0 || column >= kListColumns) return nullptr;
    StringValue* s = pane->Heading(column);
    strLock(s);
    return s;
}
void listSetHeading(ObjectInstance* list, int32_t column, StringValue* name) {
    ListPane* pane = listPane(list);
    if (pane && column >= 0 && column < kListColumns) pane->SetHeading(column, name);
}
// Reads -1 without a pane. The setter passes any column to SortBy, which raises SortColumn but
// sorts the model itself only for a column of 0 or more.
int32_t listHeadingIndexGetter(ObjectInstance* list, int32_t) {
    ListPane* pane = listPane(list);
    return pane ? pane->sortColumn() : -1;
}
void listHeadingIndexSetter(ObjectInstance* list, int32_t, int32_t column) {
    if (ListPane* pane = listPane(list)) pane->SortBy(column);
}

// ---- cells ----
StringValue* listGetCell(ObjectInstance* list, int32_t row, int32_t column) {
    // The column is checked against 0..63 before the row is checked.
    return paneForCell(list, row, column)->CellText(row, column);
}
void listSetCell(ObjectInstance* list, int32_t row, int32_t column, StringValue* text) {
    ListPane* pane = paneForCell(list, row, column);
    if (pane->bound()) return;
    strAssign(&pane->model().row(row).make(column).text, text);
    pane->InvalidateRow(row);
}
// The six style accessors pass the low byte of on as the flag. Getters read absent cells as 0.
int32_t listGetCellBold(ObjectInstance* l, int32_t r, int32_t c) { return cellStyle(l, r, c, kCellBold); }
void listSetCellBold(ObjectInstance* l, int32_t r, int32_t c, int32_t on) { setCellStyle(l, r, c, kCellBold, on & 0xFF); }
int32_t listGetCellItalic(ObjectInstance* l, int32_t r, int32_t c) { return cellStyle(l, r, c, kCellItalic); }
void listSetCellItalic(ObjectInstance* l, int32_t r, int32_t c, int32_t on) { setCellStyle(l, r, c, kCellItalic, on & 0xFF); }
int32_t listGetCellUnderline(ObjectInstance* l, int32_t r, int32_t c) { return cellStyle(l, r, c, kCellUnderline); }
void listSetCellUnderline(ObjectInstance* l, int32_t r, int32_t c, int32_t on) {
    setCellStyle(l, r, c, kCellUnderline, on & 0xFF);
}
int32_t listCellCheckGetter(ObjectInstance* list, int32_t row, int32_t column) {
    // A cell that was never created reads unchecked.
    const ListCell* cell = paneForCell(list, row, column)->model().row(row).find(column);
    return cell && cell->check ? 1 : 0;
}
void listCellCheckSetter(ObjectInstance* list, int32_t row, int32_t column, int32_t on) {
    ListPane* pane = paneForCell(list, row, column);
    if (pane->bound()) return;
    // Any nonzero low byte stores 1.
    pane->model().row(row).make(column).check = (on & 0xFF) ? 1 : 0;
    pane->InvalidateRow(row);
}
int32_t listCellTypeGetter(ObjectInstance* list, int32_t row, int32_t column) {
    // Returns only the cell's own type. A result of 0 means none was set, and the pane then falls
    // back to the column type.
    const ListCell* cell = paneForCell(list, row, column)->model().row(row).find(column);
    return cell ? cell->type : 0;
}
void listCellTypeSetter(ObjectInstance* list, int32_t row, int32_t column, int32_t type) {
    ListPane* pane = paneForCell(list, row, column);
    if (pane->bound()) return;
    pane->model().row(row).make(column).type = uint8_t(type);
    pane->InvalidateRow(row);
}
ObjectInstance* listGetRowPicture(ObjectInstance* list, int32_t row) {
    // Pictures are kept only in the column-0 cell. The caller receives a locked reference, or nil
    // when the row has no picture.
    const ListCell* cell = paneForRow(list, row)->model().row(row).find(0);
    ObjectInstance* picture = cell ? cell->picture : nullptr;
    lockObject(picture);
    return picture;
}
void listSetRowPicture(ObjectInstance* list, int32_t row, ObjectInstance* picture) {
    ListPane* pane = paneForRow(list, row);
    if (pane->bound()) return;
    // objectAssign swaps the picture reference held by the column-0 cell.
    objectAssign(&pane->model().row(row).make(0).picture, picture);
    pane->InvalidateRow(row);
}

// ---- folders ----
int32_t listGetExpanded(ObjectInstance* list, int32_t row) {
    // Returns 1 only for an expanded folder; plain rows and collapsed folders read 0.
    return paneForRow(list, row)->model().row(row).kind == kExpandedFolder ? 1 : 0;
}
// SetExpanded itself ignores bound lists, and rows whose kind does not match the requested change.
void listSetExpanded(ObjectInstance* list, int32_t row, int32_t on) { paneForRow(list, row)->SetExpanded(row, (on & 0xFF) != 0); }
void listEnableDragSetter(ObjectInstance* list, int32_t offset, int32_t on) {
    // A nonzero offset names the byte to write; zero falls back to the EnableDrag field. The byte
    // always ends up 1 or 0.
    if (list) objectField<uint8_t>(list, offset ? offset : L::EnableDrag) = (on & 0xFF) ? 1 : 0;
}

// ---- text style ----
StringValue* listTextFontGetter(ObjectInstance* list, int32_t) { return list ? copyStringField(list, L::TextFont) : nullptr; }
// The font name is stored in the object, and the pane's font is rebuilt only when a pane exists.
void listTextFontSetter(ObjectInstance* list, int32_t, StringValue* font) {
    if (!list) return;
    setStringField(list, L::TextFont, font);
    refreshFont(list);
}
int32_t listTextSizeGetter(ObjectInstance* list, int32_t) { return list ? intField(list, L::TextSize) : 0; }
void listTextSizeSetter(ObjectInstance* list, int32_t, int32_t size) {
    if (!list) return;
    intField(list, L::TextSize) = size;
    refreshFont(list);
}
// Generates the getter and setter for each list-wide style flag. The getter reads 0 for a null
// list; the setter stores the low byte as a Boolean and rebuilds the font.
#define LIST_STYLE_FLAG(Name, offset)                                                         \
    int32_t list##Name##Getter(ObjectInstance* list, int32_t) { return list && boolField(list, offset); } \
    void list##Name##Setter(ObjectInstance* list, int32_t, int32_t on) {                      \
        if (!list) return;                                                                    \
        setBoolField(list, offset, (on & 0xFF) != 0);                                         \
        refreshFont(list);                                                                    \
    }
LIST_STYLE_FLAG(Bold, L::Bold)
LIST_STYLE_FLAG(Italic, L::Italic)
LIST_STYLE_FLAG(Underline, L::Underline)
#undef LIST_STYLE_FLAG

// ---- binding ----
void listAddLSNR(ObjectInstance* list, ObjectInstance* receiver) {
    // Selection receivers are kept in the pane, so without a pane adding or removing a receiver
    // does nothing.
    if (ListPane* pane = listPane(list)) pane->AddSelectionReceiver(receiver);
}
void listRemoveLSNR(ObjectInstance* list, ObjectInstance* receiver) {
    if (ListPane* pane = listPane(list)) pane->RemoveSelectionReceiver(receiver);
}
ObjectInstance* listGetBoundPart(ObjectInstance* list, StringValue* selector) {
    if (!list) return nullptr;
    // The two focus-action selectors come from actionPartOf. Every other selector goes to
    // makeListBoundPart, which answers nil for selectors it does not know.
    if (nameEqual(selector, "gotFocusAction")) return actionPartOf(list, L::GotFocusAction, "Sys$ListboxAction");
    if (nameEqual(selector, "lostFocusAction")) return actionPartOf(list, L::LostFocusAction, "Sys$ListboxAction");
    return makeListBoundPart(list, selector);
}
// The list follows a provider that tells of changes (a DatabaseQuery that
// runs again): it registers as the provider's list data receiver, and leaves
// the provider it had before.
void listBindList(ObjectInstance* list, ObjectInstance* provider) {
    if (!list) return;
    ObjectInstance*& bound = objectField<ObjectInstance*>(list, L::Provider);
    // The old provider is told to drop the list before objectAssign replaces the reference, so the
    // old provider is still held while it is told.
    if (bound) callInterfaceVoid(bound, "listDataNotifier", "removeListDataNotificationReceiver", list);
    objectAssign(&bound, provider);
    if (provider) callInterfaceVoid(provider, "listDataNotifier", "addListDataNotificationReceiver", list);
    // Binding nil leaves Provider empty, so the reload asks for no count and the list ends with no
    // rows.
    if (ListPane* pane = listPane(list)) pane->ReloadFromProvider();
}
void listListDataReload(ObjectInstance* list) {
    // Reloads only while the list is still bound. The inserted and removed notifications ignore
    // the row number and reload everything.
    if (ListPane* pane = listPane(list); pane && pane->bound()) pane->ReloadFromProvider();
}
void listListDataInsertedRow(ObjectInstance* list, int32_t) { listListDataReload(list); }
void listListDataRemovedRow(ObjectInstance* list, int32_t) { listListDataReload(list); }

// Releases the strings kept in the object, then the control's bindings. The rows belong to the
// pane.
void listboxDestructor(ObjectInstance* list, ClassRecord*) {
    setStringField(list, L::TextFont, nullptr);
    setStringField(list, L::ColumnWidths, nullptr);
    setStringField(list, L::InitialValue, nullptr);
    releaseControlBindings(list);
}
}
