/*
 * Registers a plug-in's property, method and event definitions on a class record, one definition
 * at a time. Each public function first checks that the whole definition array can be read, then
 * drops any single definition whose name, type, declaration or routine does not pass, adding a
 * diagnostic, and registers the rest. Method and event declarations go through parse, which hands
 * the text to parseDeclaration with findClassForPlugins. Properties resolve their type through
 * typeByName, which admits six intrinsic types or a plug-in class. Nodes and parameter arrays are
 * taken from memAllocate and zero-filled before use.
 */
#include "plugins/member_registration.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "object/memory.h"
#include "object/type_descriptors.h"
#include "plugins/automatic_accessors.h"
#include "plugins/declaration_parser.h"
#include "plugins/plugin_memory.h"
#include "plugins/plugin_registry.h"

namespace rt::plugins {
namespace {

// Returns count zero-filled slots of T from memAllocate. No constructor runs, so a caller that
// needs one uses placement new, as registerMethods does for MethodNode.
template <typename T>
T* allocateZeroed(size_t count = 1) {
    void* block = memAllocate(static_cast<int>(sizeof(T) * count));
    std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// An intrinsic name outside the six listed is not refused here: it falls through to
// findClassForPlugins like any other name. Null means the type is unknown, and the caller drops
// the property.
const void* typeByName(std::string_view name) {
    if (const TypeDescriptor* t = findIntrinsicType(name)) {
        // Only these intrinsic types are plug-in types.
        if (t == &kIntegerType || t == &kColorType || t == &kBooleanType || t == &kSingleType ||
            t == &kDoubleType || t == &kStringType)
            return t;
    }
    return findClassForPlugins(name);
}

std::string className(const ClassRecord* cls) { return std::string(strView(cls->name)); }

// A parsed declaration, or a diagnostic and false.
bool parse(const char* declaration, ParsedDeclaration& parsed) {
    std::string_view text;
    // Without readable text there is nothing to quote, so the diagnostic names no declaration.
    if (!readPluginText(declaration, text)) {
        addDiagnostic("Invalid plugin method format: (no declaration)");
        return false;
    }
    DeclarationResult result = parseDeclaration(text, &findClassForPlugins, parsed);
    if (result == DeclarationResult::Valid) return true;
    // Every other rejection quotes the declaration text through declarationDiagnostic.
    addDiagnostic(declarationDiagnostic(result, text));
    return false;
}

// Copies the records into runtime memory because parsed's vector is freed when the caller's loop
// iteration ends. No parameters gives null, and the caller stores a count of 0 beside it.
ParameterRecord* copyParameters(const ParsedDeclaration& parsed) {
    if (parsed.parameters.empty()) return nullptr;
    auto* records = allocateZeroed<ParameterRecord>(parsed.parameters.size());
    std::memcpy(records, parsed.parameters.data(), sizeof(ParameterRecord) * parsed.parameters.size());
    return records;
}

// A routine word that is neither 0 nor the plug-in's code: the member is dropped.
bool badRoutine(HMODULE owner, const void* routine) { return routine && !isPluginCode(owner, routine); }

// Formats the pointer as eight hex digits for diagnostics. The 16-byte buffer holds "0x", the
// eight digits and the terminator.
std::string hex(const void* p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// An empty text becomes nil, so a declaration without parameters or result stores nil rather than
// an empty string.
StringValue* textOrNil(const std::string& text) { return text.empty() ? nullptr : strFromView(text); }

}  // namespace

void registerProperties(ClassRecord* cls, const PluginPropertyDefinition* definitions, int32_t count,
                        const PropertyStorage& storage, HMODULE owner) {
    // When count records cannot be read from definitions, the whole list is rejected and none of
    // it is registered.
    if (!isReadableArray(definitions, count, sizeof(PluginPropertyDefinition))) {
        addDiagnostic("Invalid plugin property list of " + className(cls) + ": count " + std::to_string(count));
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const PluginPropertyDefinition& d = definitions[i];
        std::string_view name, typeName;
        if (!readPluginText(d.name, name) || name.empty()) {
            addDiagnostic("Invalid plugin property of " + className(cls) + ": no name");
            continue;
        }
        // An unreadable type name is looked up as empty, so it ends at the property-type
        // diagnostic unless some type matches.
        if (!readPluginText(d.typeName, typeName)) typeName = {};
        const void* type = typeByName(typeName);
        if (!type) {
            addDiagnostic("Invalid plugin property type: " + std::string(name) + " As " + std::string(typeName));
            continue;
        }
        // kAutomaticAccessor in a routine word asks for a runtime-made accessor that works on the
        // value at offset d.parameter in the instance. Such words skip the module-code check.
        const bool automaticGetter = reinterpret_cast<intptr_t>(d.getter) == kAutomaticAccessor;
        const bool automaticSetter = reinterpret_cast<intptr_t>(d.setter) == kAutomaticAccessor;
        if ((!automaticGetter && badRoutine(owner, d.getter)) || (!automaticSetter && badRoutine(owner, d.setter))) {
            addDiagnostic("Invalid plugin property routine: " + std::string(name) + " of " + className(cls) +
                          " (getter " + hex(d.getter) + ", setter " + hex(d.setter) + ")");
            continue;
        }
        // The entry carries no name; the node receives its own string after addProperty.
        PropertyTableEntry entry{d.flags, nullptr, type, d.getter, d.setter, d.parameter};
        if (automaticGetter || automaticSetter) {
            AutomaticAccessors plain, redrawing;
            // plain serves getters and ordinary setters. redrawing is used only for a control
            // property whose flags carry kPropertyRedraws. plain.width is the value's byte size,
            // and a null plain.getter means the type has no automatic accessor.
            automaticAccessors(type, storage.header, false, plain);
            automaticAccessors(type, storage.header, storage.control, redrawing);
            // An automatic value must lie inside the instance.
            const int64_t end = int64_t(d.parameter) + plain.width;
            bool fits = d.parameter >= 0 && plain.getter;
            if (fits && storage.available >= 0) fits = end <= storage.available;
            if (!fits) {
                addDiagnostic("Invalid plugin property offset: " + std::string(name) + " at " +
                              std::to_string(d.parameter) + " of " + className(cls));
                continue;
            }
            // A growable class (available negative) is enlarged to header plus end. With header 24
            // and end 16, the instance becomes at least 40 bytes.
            if (storage.available < 0 && storage.header + end > cls->instanceSize)
                cls->instanceSize = static_cast<int32_t>(storage.header + end);
            if (automaticGetter) entry.getter = plain.getter;
            if (automaticSetter)
                entry.setter = (storage.control && (d.flags & kPropertyRedraws)) ? redrawing.setter : plain.setter;
        }
        // The node's name is its own string; the entry's C name is not kept.
        PropertyNode* node = addProperty(cls, entry);
        node->name = strFromView(name);
    }
}

void registerMethods(ClassRecord* cls, const PluginMethodDefinition* definitions, int32_t count, HMODULE owner) {
    if (!isReadableArray(definitions, count, sizeof(PluginMethodDefinition))) {
        addDiagnostic("Invalid plugin method list of " + className(cls) + ": count " + std::to_string(count));
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const PluginMethodDefinition& d = definitions[i];
        ParsedDeclaration parsed;
        if (!parse(d.declaration, parsed)) continue;
        // A method needs a routine. secondRoutine may be null, but when set it must be plug-in
        // code like the first.
        if (!d.routine || badRoutine(owner, d.routine) || badRoutine(owner, d.secondRoutine)) {
            addDiagnostic("Invalid plugin method routine: " + parsed.name + " of " + className(cls) + " (" +
                          hex(d.routine) + ", " + hex(d.secondRoutine) + ")");
            continue;
        }
        auto* node = allocateZeroed<MethodNode>();
        // Placement new value-initializes the MethodNode inside the zeroed runtime block.
        new (node) MethodNode{};
        node->name = strFromView(parsed.name);
        // The three declaration slots hold the parameter text, the result type name (each nil when
        // empty) and a copy of the full declaration.
        node->declaration[0] = textOrNil(parsed.parameterText);
        node->declaration[1] = textOrNil(parsed.resultTypeName);
        node->declaration[2] = strFromC(d.declaration);
        // entry.name views the characters of node->name, so it stays valid only as long as that
        // string does.
        node->entry.name = strCView(node->name);
        node->entry.parameters = copyParameters(parsed);
        node->entry.parameterCount = static_cast<int32_t>(parsed.parameters.size());
        node->entry.routine = d.routine;
        node->entry.secondRoutine = d.secondRoutine;
        // The owner and the result type are kept as 32-bit words at the indices the header
        // defines.
        node->entry.words5to13[kOwnerWord] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cls));
        node->entry.words5to13[kResultTypeWord] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parsed.resultType));
        // Each new node goes to the front, so the list ends up in reverse definition order.
        cls->methods.pushFront(node);
    }
}

// definitions is not const because each event's slot in the plug-in's array is written back.
void registerEvents(ClassRecord* cls, PluginEventDefinition* definitions, int32_t count, HMODULE owner) {
    if (!isReadableArray(definitions, count, sizeof(PluginEventDefinition))) {
        addDiagnostic("Invalid plugin event list of " + className(cls) + ": count " + std::to_string(count));
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        PluginEventDefinition& d = definitions[i];
        ParsedDeclaration parsed;
        if (!parse(d.declaration, parsed)) continue;
        // The node is only zero-filled; every field that matters is assigned below.
        auto* node = allocateZeroed<PluginEventNode>();
        node->definition.name = strFromView(parsed.name);
        node->definition.parameters = textOrNil(parsed.parameterText);
        node->definition.resultType = textOrNil(parsed.resultTypeName);
        node->parameters = copyParameters(parsed);
        node->parameterCount = static_cast<int32_t>(parsed.parameters.size());
        node->resultType = parsed.resultType;
        node->owner = cls;
        // The event is registered even when its slot cannot be written.
        cls->eventDefinitions.pushFront(&node->definition);
        // The plug-in passes the slot's value to GetEventInstance later. A
        // count larger than the array would make "slots" of whatever follows
        // it; so the runtime writes only into the plug-in's own data.
        if (isModuleData(owner, &d.eventSlot, sizeof d.eventSlot))
            d.eventSlot = &node->definition;
        else
            addDiagnostic("Invalid plugin event slot: " + parsed.name + " of " + className(cls) + " at " +
                          hex(&d.eventSlot) + " is not in the plug-in's data; the event is registered, its slot not written");
    }
}

}  // namespace rt::plugins
