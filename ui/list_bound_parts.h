// The parts a list box lends to bindings beside its focus actions:
//   "getSelection"        a listSelectionProvider: a Boolean provider that is
//                         true while a row is selected;
//   "getColumnValue[N]"   a listColumnValueProvider: a string provider and
//                         receiver over column N (0-based, as for Cell; 0 when
//                         no number is given) of the selected row.
// Both listen to the list's selection and tell their data receivers after
// every change. The list keeps every part it made so that closing its window
// can break the cycle part -> binder -> part.
#pragma once

#include "object/object.h"

namespace rt {

// A new part for the selector (new reference), or nil for another selector.
ObjectInstance* makeListBoundPart(ObjectInstance* list, StringValue* selector);
// The list's window closes: drop every part's receivers and the parts.
void releaseListParts(ObjectInstance* list);

}  // namespace rt

extern "C" {
void listSelectionProviderAddDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver);
void listSelectionProviderRemoveDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver);
int32_t listSelectionProviderGetBoolean(ObjectInstance* part);
void listSelectionProviderSetBoolean(ObjectInstance* part, int32_t value);
void listSelectionProviderSelectionChanging(ObjectInstance* part);
void listSelectionProviderSelectionChanged(ObjectInstance* part);

StringValue* listColumnValueProviderGetString(ObjectInstance* part);
void listColumnValueProviderSetString(ObjectInstance* part, StringValue* value);
void listColumnValueProviderAddDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver);
void listColumnValueProviderRemoveDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver);
void listColumnValueProviderSelectionChanging(ObjectInstance* part);
void listColumnValueProviderSelectionChanged(ObjectInstance* part);
int32_t listColumnValueProviderDataAvailable(ObjectInstance* part);

void listPartDestructor(ObjectInstance* part, ClassRecord* cls);
}
