// Class records and their nodes. Records and nodes come from the small-block
// allocator and are never returned: classes live for the whole process.
#include "object/class_record.h"

#include <cstring>
#include <new>

#include "object/memory.h"

namespace rt {
namespace {

// Head of the chain of every linked record, newest first; newClassRecord and registerClassRecord
// both push at its front.
ClassRecord* classChain = nullptr;

template <typename T>
T* allocateNode() {
    void* block = memAllocate(static_cast<int>(sizeof(T)));
    std::memset(block, 0, sizeof(T));
    // The block is zeroed and then value-initialized, so every list, pointer and count in a new
    // node starts null or 0.
    return new (block) T{};
}

// A null C string gives a nil string value, not an empty one.
StringValue* nameOrNil(const char* text) { return text ? strFromC(text) : nullptr; }

// Walks the whole chain, so the cost grows with the number of linked classes.
bool isLinked(const ClassRecord* cls) {
    for (const ClassRecord* c = classChain; c; c = c->nextClass)
        if (c == cls) return true;
    return false;
}

}  // namespace

ClassRecord* newClassRecord(std::string_view name, int32_t instanceSize) {
    ClassRecord* cls = allocateNode<ClassRecord>();
    // An empty name is stored as nil rather than as an empty string value.
    cls->name = name.empty() ? nullptr : strFromView(name);
    cls->instanceSize = instanceSize;
    // A record just made is in no chain yet: linked without the search that
    // registerClassRecord makes (plug-ins may make thousands of classes).
    cls->header = kClassRecordHeader;
    if (cls->instanceSize <= 0) cls->instanceSize = kDefaultInstanceSize;
    cls->nextClass = classChain;
    classChain = cls;
    return cls;
}

void registerClassRecord(ClassRecord* cls) {
    cls->header = kClassRecordHeader;
    if (cls->instanceSize <= 0) cls->instanceSize = kDefaultInstanceSize;
    // Header and size are set before this check, so registering a linked record again still fixes
    // them; the check keeps the chain free of a loop.
    if (isLinked(cls)) return;
    cls->nextClass = classChain;
    classChain = cls;
}

ClassRecord* firstClassRecord() { return classChain; }

PropertyNode* addProperty(ClassRecord* cls, const PropertyTableEntry& entry) {
    PropertyNode* node = allocateNode<PropertyNode>();
    node->name = nameOrNil(entry.name);
    node->flags = entry.flags;
    node->type = entry.type;
    node->getter = entry.getter;
    node->setter = entry.setter;
    node->parameter = entry.parameter;
    cls->properties.append(node);
    return node;
}

MethodNode* addMethod(ClassRecord* cls, const MethodTableEntry& entry) {
    MethodNode* node = allocateNode<MethodNode>();
    node->name = nameOrNil(entry.name);
    node->entry = entry;
    cls->methods.append(node);
    return node;
}

MethodNode* addMethod(ClassRecord* cls, StringValue* name, void* code) {
    MethodNode* node = allocateNode<MethodNode>();
    // The node keeps the caller's string value itself rather than a copy, so it takes its own lock
    // on it.
    strLock(name);
    node->name = name;
    node->entry.routine = code;
    cls->methods.append(node);
    return node;
}

EventDefinition* addEventDefinition(ClassRecord* cls, EventTableEntry& entry) {
    EventDefinition* node = allocateNode<EventDefinition>();
    node->name = nameOrNil(entry.name);
    node->parameters = nameOrNil(entry.parameters);
    node->resultType = nameOrNil(entry.resultType);
    cls->eventDefinitions.append(node);
    // The node is written back into the caller's table entry, which is why the entry is not const;
    // builtInEvent reads it from there later.
    entry.definition = node;
    return node;
}

EventDefinition* addEventDefinition(ClassRecord* cls, std::string_view name) {
    EventDefinition* node = allocateNode<EventDefinition>();
    node->name = strFromView(name);
    cls->eventDefinitions.append(node);
    return node;
}

HandlerNode* addEventHandler(ClassRecord* cls, StringValue* name, void* code, int32_t hookNumber) {
    HandlerNode* node = allocateNode<HandlerNode>();
    strLock(name);
    node->name = name;
    node->code = code;
    node->hookNumber = hookNumber;
    // Pushed at the front, so the handler added last is the first one in the list.
    cls->eventHandlers.pushFront(node);
    return node;
}

MenuHandlerNode* addMenuHandler(ClassRecord* cls, StringValue* menuItemName, void* handler) {
    MenuHandlerNode* node = allocateNode<MenuHandlerNode>();
    strLock(menuItemName);
    node->menuItemName = menuItemName;
    node->handler = handler;
    cls->menuHandlers.pushFront(node);
    return node;
}

InterfaceEntry* addInterface(ClassRecord* cls, ClassRecord* interfaceClass) {
    InterfaceEntry* node = allocateNode<InterfaceEntry>();
    node->interfaceClass = interfaceClass;
    cls->interfaces.pushFront(node);
    return node;
}

// Walks up the superclass chain; a named cls is returned itself, while an unnamed record with a
// named superclass yields that superclass.
const ClassRecord* nearestNamedClass(const ClassRecord* cls) {
    for (; cls; cls = cls->superclass)
        if (strLength(cls->name) > 0) return cls;
    return nullptr;
}

}  // namespace rt
