// Class records and the nodes hanging off them.
//
// One record per class, never freed. Built-in classes are static records that
// the class registry fills at start-up from static tables (the table entry
// layouts below); application classes are made from the project description.
// Every list is a singly linked chain of nodes that live for the whole process.
#pragma once

#include <cstdint>

#include "object/string_value.h"

struct ClassRecord;
struct ObjectInstance;

// A first/last pair so that lists can be appended in declaration order and
// pushed at the front where the class descriptor asks for that.
template <typename Node>
struct NodeList {
    Node* first = nullptr;
    Node* last = nullptr;

    void append(Node* n) {
        n->next = nullptr;
        if (last) last->next = n; else first = n;
        last = n;
    }
    void pushFront(Node* n) {
        n->next = first;
        first = n;
        if (!last) last = n;
    }
    bool empty() const { return first == nullptr; }
};

// ---- type descriptors ----
// A parameter or property type is a type descriptor or a class record; the
// first word tells them apart (0: intrinsic type, 1: a compound type whose two
// further words identify it, 3: a class record's header).
constexpr int32_t kTypeKindIntrinsic = 0;
constexpr int32_t kTypeKindCompound = 1;
constexpr int32_t kClassRecordHeader = 3;

extern "C" {
using TypeToText = StringValue* (*)(int32_t value);                   // new reference
using TypeFromText = int32_t (*)(StringValue* text, int32_t* value);  // non-zero on success
using TypeReference = void (*)(int32_t value);

// Static, 6 words: kind 0, name, four routines (null where a type has none).
struct TypeDescriptor {
    int32_t kind;
    const char* name;
    TypeToText toText;
    TypeFromText fromText;
    TypeReference dropReference;
    TypeReference addReference;
};
static_assert(sizeof(TypeDescriptor) == 24);

// Any type word in a parameter or property: its first word is its kind.
struct TypeWords {
    int32_t kind;
    int32_t word1;
    int32_t word2;
};

// Parameter record, 7 words: name (C string) then type.
struct ParameterRecord {
    const char* name;
    const void* type;  // TypeDescriptor, compound type or ClassRecord
    uint32_t reserved[5];
};
static_assert(sizeof(ParameterRecord) == 28);

// ---- static table entries of built-in and plug-in classes ----
struct PropertyTableEntry {  // 6 words
    uint32_t flags;
    const char* name;
    const void* type;
    void* getter;  // getter(object, parameter)
    void* setter;  // setter(object, parameter, value); null: read-only
    int32_t parameter;
};
static_assert(sizeof(PropertyTableEntry) == 24);

struct MethodTableEntry {  // 24 words
    const char* name;
    uint32_t flags;
    ParameterRecord* parameters;
    int32_t parameterCount;
    void* routine;
    uint32_t words5to13[9];
    void* secondRoutine;  // word 14: plug-in methods
    uint32_t words15to23[9];
};
static_assert(sizeof(MethodTableEntry) == 96);

struct EventDefinition;
struct EventTableEntry {  // 6 words
    uint32_t flags;  // 0 or 8
    const char* name;
    const char* parameters;  // null: none
    const char* resultType;  // null: none
    uint32_t zero;
    EventDefinition* definition;  // filled when the class is built
};
static_assert(sizeof(EventTableEntry) == 24);

// ---- nodes ----
struct PropertyNode {
    PropertyNode* next;
    StringValue* name;
    uint32_t flags;
    const void* type;
    void* getter;
    void* setter;
    int32_t parameter;
    void* extra;  // room for plug-in class extensions
};

constexpr uint32_t kMethodOfInterface = 8;

struct MethodNode {
    MethodNode* next;
    StringValue* name;
    // Declaration parts that built-in and plug-in classes fill (parameter text,
    // result type, ...); nil for application methods.
    StringValue* declaration[3];
    // The 24-word table entry; application methods fill routine alone.
    // entry.flags holds kMethodOfInterface for methods of an interface.
    MethodTableEntry entry;
    int32_t interfaceSlot;  // 1, 2, ... within an interface; 0 otherwise

    void* code() const { return entry.routine; }
};

struct EventDefinition {
    EventDefinition* next;
    StringValue* name;
    StringValue* parameters;
    StringValue* resultType;
};

struct HandlerNode {
    HandlerNode* next;
    StringValue* name;
    int32_t hookNumber;
    void* code;
};

struct MenuHandlerNode {
    MenuHandlerNode* next;
    StringValue* menuItemName;
    void* handler;
};

struct InterfaceEntry {
    InterfaceEntry* next;
    ClassRecord* interfaceClass;
    void** methodTable;  // 1 + method count words; slot k holds method k's code
    int32_t tableLength;
};

using ClassHook = void (*)(ObjectInstance* instance, ClassRecord* cls);

struct ClassRecord {
    int32_t header;  // kClassRecordHeader
    ClassRecord* superclass;
    void** vtable;
    int32_t generation;
    int32_t vcount;
    StringValue* name;
    StringValue* alias;
    uint8_t builtIn;
    ClassRecord* nextClass;  // all classes, newest first
    int32_t instanceSize;    // header included
    NodeList<PropertyNode> properties;
    NodeList<MethodNode> methods;
    NodeList<EventDefinition> eventDefinitions;
    NodeList<HandlerNode> eventHandlers;
    NodeList<MenuHandlerNode> menuHandlers;
    NodeList<InterfaceEntry> interfaces;
    uint8_t isInterface;
    ClassHook constructor;
    ClassHook destructor;
};
}  // extern "C"

namespace rt {

constexpr int32_t kDefaultInstanceSize = 24;

// A new zeroed record (header 3, the name, the size; 24 when size <= 0),
// linked at the front of the chain of all classes.
ClassRecord* newClassRecord(std::string_view name, int32_t instanceSize = 0);
// For static records: sets the header (and size 24 when unset) and links the
// record at the front of the chain. A record already linked is left in place.
void registerClassRecord(ClassRecord* cls);
// Newest first.
ClassRecord* firstClassRecord();

// Node builders (nodes live for ever). Names are copied into string values.
PropertyNode* addProperty(ClassRecord* cls, const PropertyTableEntry& entry);
MethodNode* addMethod(ClassRecord* cls, const MethodTableEntry& entry);
MethodNode* addMethod(ClassRecord* cls, StringValue* name, void* code);
EventDefinition* addEventDefinition(ClassRecord* cls, EventTableEntry& entry);
EventDefinition* addEventDefinition(ClassRecord* cls, std::string_view name);
// Handlers, menu handlers and interfaces are pushed at the front, as the class
// descriptor is read.
HandlerNode* addEventHandler(ClassRecord* cls, StringValue* name, void* code, int32_t hookNumber);
MenuHandlerNode* addMenuHandler(ClassRecord* cls, StringValue* menuItemName, void* handler);
InterfaceEntry* addInterface(ClassRecord* cls, ClassRecord* interfaceClass);

// The nearest named class at or above cls, or null.
const ClassRecord* nearestNamedClass(const ClassRecord* cls);

}  // namespace rt
