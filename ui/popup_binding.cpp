#include "ui/popup_binding.h"

#include "object/class_registry.h"
#include "object/string_value.h"
#include "ui/control_binding_hooks.h"
#include "ui/control_fields.h"
#include "ui/control_panes.h"
#include "ui/data_binding.h"
#include "ui/interface_call.h"
#include "ui/popup_menu.h"

namespace rt {
namespace {
namespace L = controlLayout::popupMenu;
namespace T = controlLayout::popupRowTag;

ObjectInstance*& objectSlot(ObjectInstance* o, int32_t offset) { return objectField<ObjectInstance*>(o, offset); }
ReceiverNode*& receiverSlot(ObjectInstance* o, int32_t offset) { return objectField<ReceiverNode*>(o, offset); }

PopupMenuPane* popupPane(ObjectInstance* popup) { return popup ? controlPaneAs<PopupMenuPane>(popup) : nullptr; }

// The tag of the popup's selected row (borrowed), or nil.
ObjectInstance* selectedTag(ObjectInstance* popup) {
    PopupMenuPane* pane = popupPane(popup);
    return pane ? pane->RowTag(pane->Selection()) : nullptr;
}

// A tag as text: a string provider answers its string; a row of a list data
// provider (a tuple) answers its second field when it has two or more, else
// its first, so that a popup filled from "SELECT name, id ..." shows the
// names and its row tag answers the id; anything else gives nil.
StringValue* tagText(ObjectInstance* tag) {
    if (!tag) return nullptr;
    if (implementsInterface(tag, "StringProvider")) return callInterface<StringValue*>(tag, "StringProvider", "getString");
    if (!implementsInterface(tag, "tupleInterface")) return nullptr;
    int fields = callInterface<int32_t>(tag, "tupleInterface", "FieldCount");
    if (fields < 1) return nullptr;
    return callInterface<StringValue*>(tag, "tupleInterface", "getIndString", int32_t(fields >= 2 ? 2 : 1));
}

bool sameText(StringValue* a, StringValue* b) { return strView(a) == strView(b); }

// The row whose tag reads as key, or -1.
int rowTagged(PopupMenuPane* pane, StringValue* key) {
    for (int i = 0; i < pane->Count(); ++i)
        if (Str text = Str::adopt(tagText(pane->RowTag(i))); text.get() && sameText(text.get(), key)) return i;
    return -1;
}

void fillFromProvider(PopupMenuPane* pane, ObjectInstance* provider) {
    ObjRef hold = ObjRef::borrow(provider);
    pane->Empty();
    int count = provider ? callInterface<int32_t>(provider, "listDataProvider", "GetCount") : 0;
    for (int i = 0; i < count; ++i) {
        // Rows are numbered from 1.
        ObjRef row = ObjRef::adopt(callInterface<ObjectInstance*>(provider, "listDataProvider", "GetRow", int32_t(i + 1)));
        Str text = Str::adopt(callInterface<StringValue*>(row.get(), "tupleInterface", "getIndString", int32_t(1)));
        pane->AddRow(strView(text.get()));
        pane->SetRowTag(pane->Count() - 1, row.get());
    }
}

// Takes the provider's rows again. The selected row stays selected where a
// row with the same tag text is still there (its receivers are told: its data
// may have changed); otherwise the emptied selection is reported as a change.
void reloadFromProvider(ObjectInstance* popup) {
    PopupMenuPane* pane = popupPane(popup);
    if (!pane) return;
    ObjRef hold = ObjRef::borrow(popup);
    int before = pane->Selection();
    Str key = Str::adopt(before >= 0 ? tagText(pane->RowTag(before)) : nullptr);
    fillFromProvider(pane, pane->Provider());
    if (before < 0) return;
    int after = key.get() ? rowTagged(pane, key.get()) : -1;
    if (after < 0) {
        pane->SetSelection(-1);
        return;
    }
    pane->ShowSelection(after);
    if (auto notify = controlBindingHooks().notifyDataReceivers) notify(popup);
}

}  // namespace

void releasePopupBindings(ObjectInstance* popup) {
    if (!popup) return;
    if (PopupMenuPane* pane = popupPane(popup)) pane->SetProvider(nullptr);
    clearReceivers(receiverSlot(popup, L::DataReceivers));
    if (ObjectInstance* part = objectSlot(popup, L::RowTagPart)) {
        ObjRef hold = ObjRef::borrow(part);
        clearReceivers(receiverSlot(part, T::DataReceivers));
        objectAssign(&objectSlot(part, T::Popup), nullptr);
        objectAssign(&objectSlot(popup, L::RowTagPart), nullptr);
    }
}

}  // namespace rt

extern "C" {
using namespace rt;

void popupAddDataNotificationReceiver(ObjectInstance* popup, ObjectInstance* receiver) {
    if (popup) addReceiver(receiverSlot(popup, controlLayout::popupMenu::DataReceivers), receiver);
}
void popupRemoveDataNotificationReceiver(ObjectInstance* popup, ObjectInstance* receiver) {
    if (popup) removeReceiver(receiverSlot(popup, controlLayout::popupMenu::DataReceivers), receiver);
}

// Data is available while a row is selected.
int32_t popupDataAvailable(ObjectInstance* popup) {
    PopupMenuPane* pane = popupPane(popup);
    return pane && pane->Selection() >= 0 ? 1 : 0;
}

// The popup follows the provider: it takes its rows now and again whenever
// the provider tells of a change (a DatabaseQuery that runs again). Without a
// pane there are no rows to fill.
void popupBindList(ObjectInstance* popup, ObjectInstance* provider) {
    PopupMenuPane* pane = popupPane(popup);
    if (!pane) return;
    pane->SetProvider(provider);
    fillFromProvider(pane, provider);
}
void popupListDataReload(ObjectInstance* popup) { reloadFromProvider(popup); }
void popupListDataInsertedRow(ObjectInstance* popup, int32_t) { reloadFromProvider(popup); }
void popupListDataRemovedRow(ObjectInstance* popup, int32_t) { reloadFromProvider(popup); }

// "getRowTag": a string provider over the selected row's tag that tells its
// receivers after every selection change. One part per popup.
ObjectInstance* popupGetBoundPart(ObjectInstance* popup, StringValue* selector) {
    if (!popup || !nameEqual(selector, "getRowTag")) return nullptr;
    ObjectInstance*& part = objectSlot(popup, controlLayout::popupMenu::RowTagPart);
    if (!part) {
        ClassRecord* cls = builtInClass("sys$popupRowTag");
        if (!cls) return nullptr;
        part = newObject(cls);
        objectAssign(&objectSlot(part, controlLayout::popupRowTag::Popup), popup);
        popupAddDataNotificationReceiver(popup, part);
    }
    lockObject(part);
    return part;
}

StringValue* popupRowTagGetString(ObjectInstance* part) {
    return part ? tagText(selectedTag(objectSlot(part, controlLayout::popupRowTag::Popup))) : nullptr;
}
void popupRowTagAddDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    if (part) addReceiver(receiverSlot(part, controlLayout::popupRowTag::DataReceivers), receiver);
}
void popupRowTagRemoveDataNotificationReceiver(ObjectInstance* part, ObjectInstance* receiver) {
    if (part) removeReceiver(receiverSlot(part, controlLayout::popupRowTag::DataReceivers), receiver);
}
// Available while the selected row has a tag.
int32_t popupRowTagDataAvailable(ObjectInstance* part) {
    return part && selectedTag(objectSlot(part, controlLayout::popupRowTag::Popup)) ? 1 : 0;
}
// The popup's selection changed: pass the news on.
void popupRowTagDataChanged(ObjectInstance* part) {
    if (part) notifyDataReceivers(receiverSlot(part, controlLayout::popupRowTag::DataReceivers));
}
void popupRowTagDestructor(ObjectInstance* part, ClassRecord*) {
    clearReceivers(receiverSlot(part, controlLayout::popupRowTag::DataReceivers));
    objectAssign(&objectSlot(part, controlLayout::popupRowTag::Popup), nullptr);
}
}
