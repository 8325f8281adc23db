// What binds a PopupMenu: its data receivers (told after every selection
// change), BindList, which fills the rows from a list data provider (each row
// shows the provider row's first field and keeps that row as its tag) and
// fills them again whenever the provider tells of a change, and the
// "getRowTag" bound part, a string provider over the selected row's tag.
#pragma once

#include "object/object.h"

namespace rt {

// The popup's window closes: drop the receivers and the row-tag part (which
// holds the popup).
void releasePopupBindings(ObjectInstance* popup);

}  // namespace rt

extern "C" {
void popupAddDataNotificationReceiver(ObjectInstance* popup, ObjectInstance* receiver);
void popupRemoveDataNotificationReceiver(ObjectInstance* popup, ObjectInstance* receiver);
int32_t popupDataAvailable(ObjectInstance* popup);
void popupBindList(ObjectInstance* popup, ObjectInstance* provider);
void popupListDataReload(ObjectInstance* popup);
void popupListDataInsertedRow(ObjectInstance* popup, int32_t row);
void popupListDataRemovedRow(ObjectInstance* popup, int32_t row);
ObjectInstance* popupGetBoundPart(ObjectInstance* popup, StringValue* selector);

StringValue* popupRowTagGetString(ObjectInstance* part);
void popupRowTagAddDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver);
void popupRowTagRemoveDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver);
int32_t popupRowTagDataAvailable(ObjectInstance* part);
void popupRowTagDataChanged(ObjectInstance* part);
void popupRowTagDestructor(ObjectInstance* part, ClassRecord* cls);
}
