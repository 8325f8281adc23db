// The static tables that describe the built-in classes. Each family of classes
// (core, database, data binding, controls and devices) keeps its classes in one
// array of ClassSpec rows; the builder turns them into class records.
//
// Routines are named, not linked: a name is looked up first in the entry-point
// table and then among the runtime's internal routines (builtin_routines.h), so
// a routine that is built later is picked up without touching these tables; a
// name found nowhere is bound to a loud stand-in that names it.
// Types are named too: an intrinsic type ("Integer", "String", ...) or the name
// of a built-in class (resolved against all built-in classes, named or not).
#pragma once

#include <cstdint>
#include <span>

#include "object/class_record.h"

namespace rt {

struct PropertySpec {
    const char* name;
    const char* type;
    const char* getter;
    const char* setter;  // null for a read-only property
    int32_t param;       // passed to both routines: a field offset, a selector, ...
    uint32_t flags;
};

struct ParameterSpec {
    const char* name;
    const char* type;
};

struct MethodSpec {
    const char* name;
    const char* routine;
    std::span<const ParameterSpec> params = {};
    // Accessor methods (MemoryBlock's Long, Listbox's Cell, ...) write through
    // their second routine when assigned to.
    const char* secondRoutine = nullptr;
    uint32_t flags = 0;
};

enum ClassTraits : uint32_t {
    kInDictionary = 0,
    kNotInDictionary = 1,  // internal classes: no class descriptor can name them
    kInterfaceClass = 2,
};

struct ClassSpec {
    const char* name;   // null for the unnamed project-item classes
    const char* alias;  // or null
    int32_t instanceSize;
    const char* superclass;  // or null
    std::span<const PropertySpec> properties;
    std::span<const MethodSpec> methods;
    std::span<::EventTableEntry> events;  // word 5 receives the event definition node
    std::span<const char* const> interfaces;  // in declaration order
    uint32_t traits;
    const char* constructor;  // internal routine names, or null; a missing one is simply not run
    const char* destructor;
};

// The families, in the order the builder runs them.
std::span<const ClassSpec> coreClassSpecs();
std::span<const ClassSpec> databaseClassSpecs();
std::span<const ClassSpec> bindingClassSpecs();
std::span<const ClassSpec> controlClassSpecs();

}  // namespace rt

namespace rt::params {
// Parameter lists shared by an interface and the classes that implement it: the
// interface-table build demands equal counts and equal types.
inline constexpr std::span<const ParameterSpec> kNoParams{};
inline constexpr ParameterSpec kActionReceiver[] = {{"receiver", "actionNotificationReceiver"}};
inline constexpr ParameterSpec kDataReceiver[] = {{"receiver", "dataNotificationReceiver"}};
inline constexpr ParameterSpec kListSelectionReceiver[] = {{"receiver", "listSelectionNotificationReceiver"}};
inline constexpr ParameterSpec kListDataReceiver[] = {{"receiver", "listDataNotificationReceiver"}};
inline constexpr ParameterSpec kStringValue[] = {{"value", "String"}};
inline constexpr ParameterSpec kBooleanValue[] = {{"value", "Boolean"}};
inline constexpr ParameterSpec kListData[] = {{"data", "listDataProvider"}};
inline constexpr ParameterSpec kBindPair[] = {{"source", "Object"}, {"dest", "Object"}};
inline constexpr ParameterSpec kSelector[] = {{"selector", "String"}};
inline constexpr ParameterSpec kIndex[] = {{"index", "Integer"}};
inline constexpr ParameterSpec kRow[] = {{"row", "Integer"}};
inline constexpr ParameterSpec kRowColumn[] = {{"row", "Integer"}, {"column", "Integer"}};
inline constexpr ParameterSpec kColumn[] = {{"column", "Integer"}};
inline constexpr ParameterSpec kText[] = {{"text", "String"}};
inline constexpr ParameterSpec kRowText[] = {{"row", "Integer"}, {"text", "String"}};
inline constexpr ParameterSpec kName[] = {{"name", "String"}};
inline constexpr ParameterSpec kCount[] = {{"count", "Integer"}};
inline constexpr ParameterSpec kIntegerValue[] = {{"value", "Integer"}};
inline constexpr ParameterSpec kDoubleValue[] = {{"value", "Double"}};
inline constexpr ParameterSpec kOffset[] = {{"Offset", "Integer"}};
}  // namespace rt::params
