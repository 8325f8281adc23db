/*
 * Makes and serves the parts a list hands out for data binding. A selection provider reports and
 * sets whether a row is selected, and a column-value provider reads and writes one cell of the
 * selected row. Each part holds a counted reference to its list plus its own receiver list. The
 * list records its parts and registers each one through listAddLSNR, and SelectionChanged forwards
 * the news to the part's receivers. releaseListParts and listPartDestructor cut these links from
 * the list's side and from the part's side.
 */
#include "ui/list_bound_parts.h"

#include <cctype>
#include <string_view>

#include "object/class_registry.h"
#include "object/string_value.h"
#include "ui/control_fields.h"
#include "ui/data_binding.h"
#include "ui/list_entry_points.h"
#include "ui/list_model.h"

extern "C" {
int32_t listSelectionGetter(ObjectInstance* list, int32_t parameter);
void listSelectionSetter(ObjectInstance* list, int32_t parameter, int32_t index);
int32_t listCountGetter(ObjectInstance* list, int32_t parameter);
StringValue* listGetCell(ObjectInstance* list, int32_t row, int32_t column);
void listSetCell(ObjectInstance* list, int32_t row, int32_t column, StringValue* text);
void listAddLSNR(ObjectInstance* list, ObjectInstance* receiver);
}

namespace rt {
namespace {
namespace P = controlLayout::listPart;

// This is null after releaseListParts or the destructor has cleared the reference, so such a part
// reports no selection.
ObjectInstance* listOf(ObjectInstance* part) { return part ? objectField<ObjectInstance*>(part, P::List) : nullptr; }
ReceiverNode*& receiversOfPart(ObjectInstance* part) { return objectField<ReceiverNode*>(part, P::DataReceivers); }
ReceiverNode*& partsOf(ObjectInstance* list) { return objectField<ReceiverNode*>(list, controlLayout::listbox::BoundParts); }

// Gives -1 when there is no list; otherwise it gives the list's selected index.
int selectedRow(ObjectInstance* part) {
    ObjectInstance* list = listOf(part);
    return list ? listSelectionGetter(list, 0) : -1;
}

// The column a "getColumnValue" selector names, or -1 for another selector.
int columnOfSelector(std::string_view selector) {
    constexpr std::string_view kPrefix = "getColumnValue";
    // The prefix is compared with nameEqual, then up to two digits may follow. For example,
    // "getColumnValue3" gives 3, a bare "getColumnValue" gives 0, and "getColumnValue123" gives
    // -1.
    if (selector.size() < kPrefix.size() || !nameEqual(selector.substr(0, kPrefix.size()), kPrefix)) return -1;
    std::string_view digits = selector.substr(kPrefix.size());
    if (digits.size() > 2) return -1;
    int column = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        column = column * 10 + (c - '0');
    }
    // A column number must be below kListColumns to be accepted.
    return column < kListColumns ? column : -1;
}

ObjectInstance* newPart(ObjectInstance* list, const char* className) {
    // An unknown class name makes no part, and the list is left untouched.
    ClassRecord* cls = builtInClass(className);
    if (!cls) return nullptr;
    ObjectInstance* part = newObject(cls);
    objectAssign(&objectField<ObjectInstance*>(part, P::List), list);
    addReceiver(partsOf(list), part);
    listAddLSNR(list, part);
    return part;
}

}  // namespace

ObjectInstance* makeListBoundPart(ObjectInstance* list, StringValue* selector) {
    if (!list) return nullptr;
    // "getSelection" is checked first. Any other selector must name a column or no part is made.
    if (nameEqual(selector, "getSelection")) return newPart(list, "listSelectionProvider");
    int column = columnOfSelector(strView(selector));
    if (column < 0) return nullptr;
    ObjectInstance* part = newPart(list, "listColumnValueProvider");
    // The column is stored only on a part that was actually created.
    if (part) intField(part, P::Column) = column;
    return part;
}

void releaseListParts(ObjectInstance* list) {
    if (!list) return;
    // Each part loses its receivers and its list reference, so a part that outlives the list
    // answers no selection and writes nothing. The list's own record of its parts is cleared
    // afterwards.
    for (ObjRef& part : receiversOf(partsOf(list))) {
        clearReceivers(receiversOfPart(part.get()));
        objectAssign(&objectField<ObjectInstance*>(part.get(), P::List), nullptr);
    }
    clearReceivers(partsOf(list));
}

}  // namespace rt

extern "C" {
using namespace rt;

void listSelectionProviderAddDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    if (part) addReceiver(receiversOfPart(part), receiver);
}
void listSelectionProviderRemoveDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    if (part) removeReceiver(receiversOfPart(part), receiver);
}
int32_t listSelectionProviderGetBoolean(ObjectInstance* part) { return selectedRow(part) >= 0 ? 1 : 0; }
// False clears the selection; true selects the first row when none is
// selected, and keeps a selection that exists.
void listSelectionProviderSetBoolean(ObjectInstance* part, int32_t value) {
    ObjectInstance* list = listOf(part);
    if (!list) return;
    // Only the low byte is tested, so a value of 256 counts as false and clears the selection.
    if ((value & 0xFF) == 0)
        listSelectionSetter(list, 0, -1);
    else if (listSelectionGetter(list, 0) < 0 && listCountGetter(list, 0) > 0)
        listSelectionSetter(list, 0, 0);
}
// Nothing to prepare before a change; the news goes out once it is made.
void listSelectionProviderSelectionChanging(ObjectInstance*) {}
void listSelectionProviderSelectionChanged(ObjectInstance* part) {
    if (part) notifyDataReceivers(receiversOfPart(part));
}

StringValue* listColumnValueProviderGetString(ObjectInstance* part) {
    int row = selectedRow(part);
    // The column is the one fixed when the part was made from its selector.
    return row >= 0 ? listGetCell(listOf(part), row, intField(part, P::Column)) : nullptr;
}
// Writes the selected row's cell; nothing without a selection (and nothing
// for a list whose rows come from a provider, as for every cell edit).
void listColumnValueProviderSetString(ObjectInstance* part, StringValue* value) {
    int row = selectedRow(part);
    if (row >= 0) listSetCell(listOf(part), row, intField(part, P::Column), value);
}
void listColumnValueProviderAddDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    listSelectionProviderAddDataNotificationReceiver(part, receiver);
}
void listColumnValueProviderRemoveDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    listSelectionProviderRemoveDataNotificationReceiver(part, receiver);
}
void listColumnValueProviderSelectionChanging(ObjectInstance*) {}
void listColumnValueProviderSelectionChanged(ObjectInstance* part) { listSelectionProviderSelectionChanged(part); }
// Data is available exactly when a row is selected.
int32_t listColumnValueProviderDataAvailable(ObjectInstance* part) { return selectedRow(part) >= 0 ? 1 : 0; }

// Drops the part's receivers and its reference to the list.
void listPartDestructor(ObjectInstance* part, ClassRecord*) {
    clearReceivers(receiversOfPart(part));
    objectAssign(&objectField<ObjectInstance*>(part, P::List), nullptr);
}
}
