// Data binding: the four built-in binder classes, the notifications that
// bound controls send to their receivers, the bound action parts of check
// boxes, radio buttons and lists, and the hooks through which window
// instantiation, the controls and the message loop reach all this.
#pragma once

#include "object/object.h"
#include "ui/receiver_list.h"

namespace rt {

// Fills the window layer's binding hooks, the controls' binding hooks and the
// loop's binding step. Called once when the native controls register.
void installDataBinding();

// For every receiver: dataChanged through dataNotificationReceiver.
void notifyDataReceivers(const ReceiverNode* head);
// For every receiver: PerformAction through actionNotificationReceiver.
void performActions(const ReceiverNode* head);
// For every receiver: listDataReload through listDataNotificationReceiver.
void reloadLists(const ReceiverNode* head);

// The bound action part kept in owner's field (made on first use, of the
// named hidden class); a new reference.
ObjectInstance* actionPartOf(ObjectInstance* owner, int32_t fieldOffset, const char* partClass);
// Runs the actions bound to the part kept in owner's field, if any.
void runActionPartIn(ObjectInstance* owner, int32_t fieldOffset);

// Drops what a control holds for its bindings (receivers and bound parts),
// which breaks the reference cycles between notifiers and their binders when
// the control's window closes.
void releaseControlBindings(ObjectInstance* control);

}  // namespace rt

extern "C" {
void enablingBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination);
void enablingBinderDataChanged(ObjectInstance* binder);
void stringBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination);
void stringBinderDataChanged(ObjectInstance* binder);
void actionBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination);
void listBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination);
void binderDestructor(ObjectInstance* binder, ClassRecord* cls);
void actionPartAddReceiver(ObjectInstance* part, ObjectInstance* receiver);
void actionPartRemoveReceiver(ObjectInstance* part, ObjectInstance* receiver);
void actionPartDestructor(ObjectInstance* part, ClassRecord* cls);

void checkBoxAddDataNotificationReceiver(ObjectInstance* box, ObjectInstance* receiver);
void checkBoxRemoveDataNotificationReceiver(ObjectInstance* box, ObjectInstance* receiver);
ObjectInstance* checkBoxGetBoundPart(ObjectInstance* box, StringValue* selector);
ObjectInstance* radioGetBoundPart(ObjectInstance* radio, StringValue* selector);
}
