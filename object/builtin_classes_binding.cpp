// The data-binding interfaces and the four binder classes. Interfaces carry no
// code: their method lists fix the names, order and parameter types that an
// implementing class must match.
#include "object/builtin_class_spec.h"

namespace rt {
namespace {

using namespace params;

// getString takes no parameters, and its counterpart setString sits in a separate interface,
// StringInterface. A class can therefore provide one without the other, as sys$popupRowTag does.
constexpr MethodSpec kStringProvider[] = {{"getString", nullptr, kNoParams}};
constexpr MethodSpec kStringInterface[] = {{"setString", nullptr, kStringValue}};
constexpr MethodSpec kListInterface[] = {{"BindList", nullptr, kListData}};
// Unlike the string pair, BooleanProvider holds both its getter and its setter in one interface.
// CheckBox and listSelectionProvider implement it with routines of their own.
constexpr MethodSpec kBooleanProvider[] = {{"getBoolean", nullptr, kNoParams}, {"setBoolean", nullptr, kBooleanValue}};
// Add and remove share one parameter list typed by the receiver interface, so every implementing
// class must use kActionReceiver for both.
constexpr MethodSpec kActionSource[] = {
    {"addActionNotificationReceiver", nullptr, kActionReceiver},
    {"removeActionNotificationReceiver", nullptr, kActionReceiver},
};
constexpr MethodSpec kActionReceiverMethods[] = {{"PerformAction", nullptr, kNoParams}};
constexpr MethodSpec kDataAvailableProvider[] = {{"dataAvailable", nullptr, kNoParams}};
// Same add-and-remove shape as actionSource, typed by dataNotificationReceiver, whose single
// dataChanged method follows.
constexpr MethodSpec kDataNotifier[] = {
    {"addDataNotificationReceiver", nullptr, kDataReceiver},
    {"removeDataNotificationReceiver", nullptr, kDataReceiver},
};
constexpr MethodSpec kDataReceiverMethods[] = {{"dataChanged", nullptr, kNoParams}};
// Notifier pair for selection receivers. The receiver interface below declares two callbacks
// without parameters, selectionChanging and selectionChanged.
constexpr MethodSpec kListSelectionNotifier[] = {
    {"addListSelectionNotificationReceiver", nullptr, kListSelectionReceiver},
    {"removeListSelectionNotificationReceiver", nullptr, kListSelectionReceiver},
};
constexpr MethodSpec kListSelectionReceiverMethods[] = {
    {"selectionChanging", nullptr, kNoParams},
    {"selectionChanged", nullptr, kNoParams},
};
// bind takes a source and a destination, both typed Object. Each binder class implements it with
// its own routine but the same kBindPair list.
constexpr MethodSpec kBindingInterface[] = {{"bind", nullptr, kBindPair}};
// getBoundPart takes a String selector. The controls family implements it on CheckBox,
// RadioButton, Listbox, PopupMenu and MoviePlayer.
constexpr MethodSpec kBindingPartInterface[] = {{"getBoundPart", nullptr, kSelector}};
// GetCount has no parameters and GetRow takes an Integer index. DatabaseQuery implements both.
constexpr MethodSpec kListDataProvider[] = {{"GetCount", nullptr, kNoParams}, {"GetRow", nullptr, kIndex}};
constexpr MethodSpec kListDataNotifier[] = {
    {"addListDataNotificationReceiver", nullptr, kListDataReceiver},
    {"removeListDataNotificationReceiver", nullptr, kListDataReceiver},
};
// The row callbacks take a row number through kRow, and listDataReload takes none. Listbox and
// PopupMenu implement all three.
constexpr MethodSpec kListDataReceiverMethods[] = {
    {"listDataInsertedRow", nullptr, kRow},
    {"listDataRemovedRow", nullptr, kRow},
    {"listDataReload", nullptr, kNoParams},
};
// FieldCount has no parameters and getIndString takes an Integer index. No class in this family
// declares tupleInterface.
constexpr MethodSpec kTupleInterface[] = {{"FieldCount", nullptr, kNoParams}, {"getIndString", nullptr, kIndex}};

// Both rows reuse the shared lists (kBindPair, kNoParams), so the interface-table build finds
// equal parameter counts and types for bind and the receiver's method.
constexpr MethodSpec kEnablingBinderMethods[] = {
    {"bind", "enablingBinderBind", kBindPair},
    {"DataChanged", "enablingBinderDataChanged", kNoParams},
};
// Interfaces in declaration order; stringBinder lists the same two in the opposite order.
constexpr const char* kEnablingBinderInterfaces[] = {"dataNotificationReceiver", "bindingInterface"};
constexpr MethodSpec kActionBinderMethods[] = {{"bind", "actionBinderBind", kBindPair}};
constexpr const char* kBindingInterfaceOnly[] = {"bindingInterface"};
constexpr MethodSpec kStringBinderMethods[] = {
    {"bind", "stringBinderBind", kBindPair},
    {"DataChanged", "stringBinderDataChanged", kNoParams},
};
constexpr const char* kStringBinderInterfaces[] = {"bindingInterface", "dataNotificationReceiver"};
constexpr MethodSpec kListBinderMethods[] = {{"bind", "listBinderBind", kBindPair}};

// Short alias for the traits column. Every interface row here is 24 bytes and has neither
// constructor nor destructor.
constexpr uint32_t kIface = kInterfaceClass;

// Seventeen interface rows come first, then four binder rows. Only the 32-byte enablingBinder and
// stringBinder name binderDestructor. listBinder is also 32 bytes but has no destructor, and none
// of the binders names a constructor.
constexpr ClassSpec kBindingClasses[] = {
    {"StringProvider", nullptr, 24, nullptr, {}, kStringProvider, {}, {}, kIface, nullptr, nullptr},
    {"StringInterface", nullptr, 24, nullptr, {}, kStringInterface, {}, {}, kIface, nullptr, nullptr},
    {"ListInterface", nullptr, 24, nullptr, {}, kListInterface, {}, {}, kIface, nullptr, nullptr},
    {"BooleanProvider", nullptr, 24, nullptr, {}, kBooleanProvider, {}, {}, kIface, nullptr, nullptr},
    {"actionSource", nullptr, 24, nullptr, {}, kActionSource, {}, {}, kIface, nullptr, nullptr},
    {"actionNotificationReceiver", nullptr, 24, nullptr, {}, kActionReceiverMethods, {}, {}, kIface, nullptr, nullptr},
    {"DataAvailableProvider", nullptr, 24, nullptr, {}, kDataAvailableProvider, {}, {}, kIface, nullptr, nullptr},
    {"dataNotifier", nullptr, 24, nullptr, {}, kDataNotifier, {}, {}, kIface, nullptr, nullptr},
    {"dataNotificationReceiver", nullptr, 24, nullptr, {}, kDataReceiverMethods, {}, {}, kIface, nullptr, nullptr},
    {"listSelectionNotifier", nullptr, 24, nullptr, {}, kListSelectionNotifier, {}, {}, kIface, nullptr, nullptr},
    {"listSelectionNotificationReceiver", nullptr, 24, nullptr, {}, kListSelectionReceiverMethods, {}, {}, kIface, nullptr, nullptr},
    {"bindingInterface", nullptr, 24, nullptr, {}, kBindingInterface, {}, {}, kIface, nullptr, nullptr},
    {"bindingPartInterface", nullptr, 24, nullptr, {}, kBindingPartInterface, {}, {}, kIface, nullptr, nullptr},
    {"listDataProvider", nullptr, 24, nullptr, {}, kListDataProvider, {}, {}, kIface, nullptr, nullptr},
    {"listDataNotifier", nullptr, 24, nullptr, {}, kListDataNotifier, {}, {}, kIface, nullptr, nullptr},
    {"listDataNotificationReceiver", nullptr, 24, nullptr, {}, kListDataReceiverMethods, {}, {}, kIface, nullptr, nullptr},
    {"tupleInterface", nullptr, 24, nullptr, {}, kTupleInterface, {}, {}, kIface, nullptr, nullptr},
    {"enablingBinder", nullptr, 32, nullptr, {}, kEnablingBinderMethods, {}, kEnablingBinderInterfaces, kInDictionary, nullptr, "binderDestructor"},
    {"actionBinder", nullptr, 24, nullptr, {}, kActionBinderMethods, {}, kBindingInterfaceOnly, kInDictionary, nullptr, nullptr},
    {"stringBinder", nullptr, 32, nullptr, {}, kStringBinderMethods, {}, kStringBinderInterfaces, kInDictionary, nullptr, "binderDestructor"},
    {"listBinder", nullptr, 32, nullptr, {}, kListBinderMethods, {}, kBindingInterfaceOnly, kInDictionary, nullptr, nullptr},
};

}  // namespace

// The third family the builder runs, after the core and database families.
std::span<const ClassSpec> bindingClassSpecs() { return kBindingClasses; }

}  // namespace rt
