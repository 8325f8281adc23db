/*
 * Connects controls to the binding layer through binders, action parts and receiver lists. Binders
 * copy a source's boolean or string into a destination control. Action parts run their receivers
 * when a check box, radio button or list fires them, and push buttons, check boxes and pop-up
 * menus keep receiver lists of their own. installDataBinding puts these routines into the hook
 * tables the rest of the runtime calls through, and releaseControlBindings undoes a control's
 * bindings class by class. Calls to other objects go through named interfaces, so any class that
 * implements them can serve as source, destination or receiver.
 */
#include "ui/data_binding.h"

#include "runtime/event_loop.h"
#include "object/class_registry.h"
#include "object/string_value.h"
#include "ui/control_binding_hooks.h"
#include "ui/control_fields.h"
#include "ui/deferred_updates.h"
#include "ui/interface_call.h"
#include "ui/list_bound_parts.h"
#include "ui/list_entry_points.h"
#include "ui/popup_binding.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"

extern "C" void controlEnabledSetter(ObjectInstance* control, int32_t parameter, int32_t enabled);

namespace rt {
namespace {

namespace B = controlLayout::binder;
namespace CB = controlLayout::checkBox;
namespace RB = controlLayout::radioButton;
namespace PM = controlLayout::popupMenu;
namespace LB = controlLayout::listbox;
namespace PB = controlLayout::pushButton;

// A class name the registry does not know makes every test false.
bool isa(const ObjectInstance* o, const char* className) {
    ClassRecord* cls = builtInClass(className);
    return cls && objectIsa(o, cls);
}

ObjectInstance*& objectSlot(ObjectInstance* o, int32_t offset) { return objectField<ObjectInstance*>(o, offset); }
ReceiverNode*& receiverSlot(ObjectInstance* o, int32_t offset) { return objectField<ReceiverNode*>(o, offset); }

// The data receiver list a control keeps, or null for controls without one.
ReceiverNode** dataReceiversOf(ObjectInstance* control) {
    if (!control) return nullptr;
    // Only check boxes and pop-up menus keep a data receiver list; every other control gets null
    // and so notifies nobody.
    if (isa(control, "CheckBox")) return &receiverSlot(control, CB::DataReceivers);
    if (isa(control, "PopupMenu")) return &receiverSlot(control, PM::DataReceivers);
    return nullptr;
}

void notifyControlReceivers(ObjectInstance* control) {
    if (ReceiverNode** list = dataReceiversOf(control)) notifyDataReceivers(*list);
}

void performButtonActions(ObjectInstance* button) {
    if (button && isa(button, "PushButton")) performActions(receiverSlot(button, PB::ActionReceivers));
}

void runActionPart(ObjectInstance* part) {
    if (part) performActions(receiverSlot(part, controlLayout::actionPart::Receivers));
}

ObjectInstance* boundPartHook(ObjectInstance* control, StringValue* selector) {
    return callInterface<ObjectInstance*>(control, "bindingPartInterface", "getBoundPart", selector);
}

void bindHook(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination) {
    callInterfaceVoid(binder, "bindingInterface", "bind", source, destination);
}

// Steps 1 to 3 of bind for the binders that listen to their source.
void attachListeningBinder(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination) {
    ObjectInstance*& oldSource = objectSlot(binder, B::Source);
    // The binder stops listening to its old source before dropping it, so that source's later
    // changes no longer reach it.
    if (oldSource) {
        callInterfaceVoid(oldSource, "dataNotifier", "removeDataNotificationReceiver", binder);
        objectAssign(&oldSource, nullptr);
    }
    objectAssign(&objectSlot(binder, B::Destination), nullptr);
    objectAssign(&objectSlot(binder, B::Source), source);
    objectAssign(&objectSlot(binder, B::Destination), destination);
    // Registration comes last, after both fields hold their new objects, so a dataChanged from the
    // new source reads the new pair.
    if (source) callInterfaceVoid(source, "dataNotifier", "addDataNotificationReceiver", binder);
}

// Only the low 8 bits count: 0x100 is false, 1 is true.
bool lowByte(int32_t v) { return (v & 0xFF) != 0; }

void partAdd(ObjectInstance* part, ObjectInstance* receiver) {
    if (part) addReceiver(receiverSlot(part, controlLayout::actionPart::Receivers), receiver);
}

// Answers the two selectors a check box or radio button binds. The part is made on first request
// and later requests return the same one; any other selector gets null.
ObjectInstance* buttonPart(ObjectInstance* button, StringValue* selector, int32_t checkedField, int32_t uncheckedField,
                           const char* partClass) {
    if (!button) return nullptr;
    if (nameEqual(selector, "getCheckedAction")) return actionPartOf(button, checkedField, partClass);
    if (nameEqual(selector, "getUncheckedAction")) return actionPartOf(button, uncheckedField, partClass);
    return nullptr;
}

void releasePart(ObjectInstance* owner, int32_t offset) {
    ObjectInstance*& part = objectSlot(owner, offset);
    if (!part) return;
    // The part's receivers are cleared before the control's reference is dropped, so a part still
    // held elsewhere no longer fires into them.
    clearReceivers(receiverSlot(part, controlLayout::actionPart::Receivers));
    objectAssign(&part, nullptr);
}

}  // namespace

void notifyDataReceivers(const ReceiverNode* head) {
    // Each receiver is held by an ObjRef during its call.
    for (ObjRef& r : receiversOf(head)) callInterfaceVoid(r.get(), "dataNotificationReceiver", "dataChanged");
}

void performActions(const ReceiverNode* head) {
    for (ObjRef& r : receiversOf(head)) callInterfaceVoid(r.get(), "actionNotificationReceiver", "PerformAction");
}

void reloadLists(const ReceiverNode* head) {
    for (ObjRef& r : receiversOf(head)) callInterfaceVoid(r.get(), "listDataNotificationReceiver", "listDataReload");
}

ObjectInstance* actionPartOf(ObjectInstance* owner, int32_t fieldOffset, const char* partClass) {
    ObjectInstance*& part = objectSlot(owner, fieldOffset);
    // Made lazily: the field keeps the reference newObject returns, and lockObject adds one for
    // the caller. An unknown part class gives null and leaves the field empty.
    if (!part) {
        ClassRecord* cls = builtInClass(partClass);
        if (!cls) return nullptr;
        part = newObject(cls);
    }
    lockObject(part);
    return part;
}

void runActionPartIn(ObjectInstance* owner, int32_t fieldOffset) {
    if (!owner) return;
    if (ObjectInstance* part = objectSlot(owner, fieldOffset)) {
        // Held so that an action which drops the owner's reference to its part cannot free the
        // part during the call.
        ObjRef hold = ObjRef::borrow(part);
        runActionPart(part);
    }
}

void releaseControlBindings(ObjectInstance* control) {
    if (!control) return;
    // Data receivers are cleared first for any control that has them, then each class releases its
    // own parts; a Listbox is unbound from its provider only when one is set.
    if (ReceiverNode** list = dataReceiversOf(control)) clearReceivers(*list);
    if (isa(control, "PushButton")) {
        clearReceivers(receiverSlot(control, PB::ActionReceivers));
    } else if (isa(control, "PopupMenu")) {
        releasePopupBindings(control);
    } else if (isa(control, "CheckBox")) {
        releasePart(control, CB::CheckedAction);
        releasePart(control, CB::UncheckedAction);
    } else if (isa(control, "RadioButton")) {
        releasePart(control, RB::CheckedAction);
        releasePart(control, RB::UncheckedAction);
    } else if (isa(control, "Listbox")) {
        releasePart(control, LB::GotFocusAction);
        releasePart(control, LB::LostFocusAction);
        if (objectSlot(control, LB::Provider)) listBindList(control, nullptr);
        releaseListParts(control);
    }
}

// Fills the binding hooks with this file's routines and gives the event loop runDeferredUpdates as
// its deliverBindings step.
void installDataBinding() {
    bindingHooks().boundPart = &boundPartHook;
    bindingHooks().bind = &bindHook;
    controlBindingHooks().notifyDataReceivers = &notifyControlReceivers;
    controlBindingHooks().runActionPart = &runActionPart;
    controlBindingHooks().performBoundActions = &performButtonActions;
    controlBindingHooks().releaseBindings = &releaseControlBindings;
    eventLoopHooks().deliverBindings = &runDeferredUpdates;
}

}  // namespace rt

extern "C" {
using namespace rt;

void enablingBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination) {
    if (!binder) return;
    attachListeningBinder(binder, source, destination);
    enablingBinderDataChanged(binder);
}

void enablingBinderDataChanged(ObjectInstance* binder) {
    if (!binder) return;
    // Borrowed references keep source and destination alive through the interface calls, even if a
    // call rebinds the binder and replaces its fields.
    ObjRef source = ObjRef::borrow(objectSlot(binder, B::Source));
    ObjRef destination = ObjRef::borrow(objectSlot(binder, B::Destination));
    // The boolean goes through lowByte; a destination that is not a control is ignored.
    bool value = lowByte(callInterface<int32_t>(source.get(), "BooleanProvider", "getBoolean"));
    if (destination.get() && isControlObject(destination.get())) controlEnabledSetter(destination.get(), 0, value);
}

void stringBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination) {
    if (!binder) return;
    attachListeningBinder(binder, source, destination);
    stringBinderDataChanged(binder);
}

void stringBinderDataChanged(ObjectInstance* binder) {
    if (!binder) return;
    ObjRef source = ObjRef::borrow(objectSlot(binder, B::Source));
    ObjRef destination = ObjRef::borrow(objectSlot(binder, B::Destination));
    // adopt takes over the reference getString returns, so it is released when s goes.
    Str s = Str::adopt(callInterface<StringValue*>(source.get(), "StringProvider", "getString"));
    bool available = true;
    // A source that does not implement dataAvailable counts as available, so the destination is
    // enabled.
    if (void* code = interfaceRoutine(source.get(), "DataAvailableProvider", "dataAvailable"))
        available = lowByte(reinterpret_cast<int32_t (*)(ObjectInstance*)>(code)(source.get()));
    // Without a destination, the string is still fetched and then dropped.
    if (!destination.get()) return;
    callInterfaceVoid(destination.get(), "StringInterface", "setString", s.get());
    if (isControlObject(destination.get())) controlEnabledSetter(destination.get(), 0, available);
}

// The binder itself is not recorded: the destination simply joins the source's action receivers,
// so the binder keeps nothing to drop.
void actionBinderBind(ObjectInstance*, ObjectInstance* source, ObjectInstance* destination) {
    if (source) callInterfaceVoid(source, "actionSource", "addActionNotificationReceiver", destination);
}

// Binding is left to the destination list, which receives the source through its BindList routine.
void listBinderBind(ObjectInstance*, ObjectInstance* source, ObjectInstance* destination) {
    if (destination) callInterfaceVoid(destination, "ListInterface", "BindList", source);
}

// Drops the binder's references to its source and destination.
void binderDestructor(ObjectInstance* binder, ClassRecord*) {
    objectAssign(&objectSlot(binder, B::Source), nullptr);
    objectAssign(&objectSlot(binder, B::Destination), nullptr);
}

void actionPartAddReceiver(ObjectInstance* part, ObjectInstance* receiver) { partAdd(part, receiver); }
void actionPartRemoveReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    if (part) removeReceiver(receiverSlot(part, controlLayout::actionPart::Receivers), receiver);
}
void actionPartDestructor(ObjectInstance* part, ClassRecord*) {
    clearReceivers(receiverSlot(part, controlLayout::actionPart::Receivers));
}

void pushButtonAddActionNotificationReceiver(ObjectInstance* button, ObjectInstance* receiver) {
    if (button) addReceiver(receiverSlot(button, PB::ActionReceivers), receiver);
}
void pushButtonRemoveActionNotificationReceiver(ObjectInstance* button, ObjectInstance* receiver) {
    if (button) removeReceiver(receiverSlot(button, PB::ActionReceivers), receiver);
}

void checkBoxAddDataNotificationReceiver(ObjectInstance* box, ObjectInstance* receiver) {
    if (box) addReceiver(receiverSlot(box, CB::DataReceivers), receiver);
}
void checkBoxRemoveDataNotificationReceiver(ObjectInstance* box, ObjectInstance* receiver) {
    if (box) removeReceiver(receiverSlot(box, CB::DataReceivers), receiver);
}
ObjectInstance* checkBoxGetBoundPart(ObjectInstance* box, StringValue* selector) {
    return buttonPart(box, selector, CB::CheckedAction, CB::UncheckedAction, "Sys$CheckBoxAction");
}
// Both kinds of button share buttonPart; only the part class and the field offsets differ.
ObjectInstance* radioGetBoundPart(ObjectInstance* radio, StringValue* selector) {
    return buttonPart(radio, selector, RB::CheckedAction, RB::UncheckedAction, "Sys$RadioButtonAction");
}
}
