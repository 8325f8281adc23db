// Builds the built-in classes from their tables.
//
// Records are static and indexed by their position across the families, so a
// superclass, an implemented interface or a property type may name a class of
// any family, built before or after it.
#include "object/class_registry.h"

#include <cstring>

#include "object/builtin_class_spec.h"
#include "object/builtin_routines.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/type_descriptors.h"

namespace rt {
namespace {

// forEachSpec indexes are used directly in builtInRecords, so the specs of all families together
// must not exceed this count.
constexpr int kMaxBuiltInClasses = 128;
// Static storage: every record exists, zeroed, before the build, which lets builtInClass hand out
// addresses early.
ClassRecord builtInRecords[kMaxBuiltInClasses];
bool built = false;

using FamilyTable = std::span<const ClassSpec> (*)();
// This order fixes every class's index (core first, then database, data binding and controls);
// reordering it moves every record.
constexpr FamilyTable kFamilies[] = {coreClassSpecs, databaseClassSpecs, bindingClassSpecs, controlClassSpecs};

struct SpecRef {
    const ClassSpec* spec;
    int index;
};

template <typename Visit>
bool forEachSpec(Visit visit) {
    int index = 0;
    for (FamilyTable family : kFamilies)
        for (const ClassSpec& spec : family()) {
            // A true result from visit stops the walk; index counts every spec, named or not, so
            // it matches the position in builtInRecords.
            if (visit(SpecRef{&spec, index})) return true;
            ++index;
        }
    return false;
}

// The first spec with that name; unnamed specs are skipped; -1 when none matches.
int indexOfClass(std::string_view name) {
    int found = -1;
    forEachSpec([&](SpecRef r) {
        if (r.spec->name && nameEqual(name, r.spec->name)) found = r.index;
        return found >= 0;
    });
    return found;
}

const ClassSpec* specOfClass(std::string_view name) {
    const ClassSpec* found = nullptr;
    forEachSpec([&](SpecRef r) {
        if (r.spec->name && nameEqual(name, r.spec->name)) found = r.spec;
        return found != nullptr;
    });
    return found;
}

// Entry points first, so that an entry built later replaces nothing here.
void* resolveRoutine(const char* name) {
    if (!name) return nullptr;
    // A name found in both the entry-point table and the internal tables resolves to the entry
    // point.
    if (void* routine = findEntryPointRoutine(name)) return routine;
    if (void* routine = findInternalRoutine(name)) return routine;
    return unavailableRoutine(name);
}

ClassHook resolveHook(const char* name) {
    return name ? reinterpret_cast<ClassHook>(findInternalRoutine(name)) : nullptr;
}

const void* resolveType(const char* name) {
    if (!name) return nullptr;
    // Intrinsic types are tried before classes; a name that matches neither yields null from
    // builtInClass.
    if (TypeDescriptor* t = findIntrinsicType(name)) return t;
    return builtInClass(name);
}

ParameterRecord* makeParameters(std::span<const ParameterSpec> params) {
    if (params.empty()) return nullptr;
    // One 28-byte record per parameter; three parameters, for example, take 84 bytes.
    int bytes = static_cast<int>(params.size() * sizeof(ParameterRecord));
    auto* records = static_cast<ParameterRecord*>(memAllocate(bytes));  // lives with its class
    std::memset(records, 0, bytes);
    for (size_t i = 0; i < params.size(); ++i) {
        records[i].name = params[i].name;
        // A class type may name a class built later; its record already exists at its fixed index.
        records[i].type = resolveType(params[i].type);
    }
    return records;
}

void buildClass(const ClassSpec& spec, ClassRecord* cls) {
    cls->name = spec.name ? strFromC(spec.name) : nullptr;
    cls->alias = spec.alias ? strFromC(spec.alias) : nullptr;
    cls->instanceSize = spec.instanceSize;
    cls->builtIn = 1;
    cls->isInterface = (spec.traits & kInterfaceClass) ? 1 : 0;
    // Looked up by index, so a superclass later in build order is still found, though its record
    // may be unfilled at this point.
    cls->superclass = spec.superclass ? builtInClass(spec.superclass) : nullptr;
    cls->constructor = resolveHook(spec.constructor);
    cls->destructor = resolveHook(spec.destructor);
    // Linked before nodes are added; a spec size of 0 or less becomes 24 here.
    registerClassRecord(cls);

    for (const PropertySpec& p : spec.properties) {
        // A null getter or setter name stays null, so a read-only property keeps a null setter.
        PropertyTableEntry entry{p.flags, p.name, resolveType(p.type), resolveRoutine(p.getter),
                                 resolveRoutine(p.setter), p.param};
        addProperty(cls, entry);
    }
    for (const MethodSpec& m : spec.methods) {
        // Zeroed so that the unused words of the 24-word entry stay 0.
        MethodTableEntry entry{};
        entry.name = m.name;
        entry.flags = m.flags;
        entry.parameters = makeParameters(m.params);
        entry.parameterCount = static_cast<int32_t>(m.params.size());
        entry.routine = resolveRoutine(m.routine);
        entry.secondRoutine = resolveRoutine(m.secondRoutine);
        addMethod(cls, entry);
    }
    // Passing the spec's own entry lets the new node be stored back into it, where builtInEvent
    // finds it.
    for (::EventTableEntry& e : spec.events) addEventDefinition(cls, e);
    for (const char* name : spec.interfaces) addInterface(cls, builtInClass(name));

    // Unnamed classes and kNotInDictionary classes are still built, but they are reachable only
    // through builtInClass or their index.
    if (spec.name && !(spec.traits & kNotInDictionary)) registerClass(cls);
}

void handOverExceptionClasses() {
    static constexpr BuiltinException kAll[] = {BuiltinException::Runtime,       BuiltinException::NilObject,
                                                BuiltinException::IllegalCast,   BuiltinException::StackOverflow,
                                                BuiltinException::TypeMismatch,  BuiltinException::OutOfBounds,
                                                BuiltinException::End};
    // Runs after every family is built, so the exception records handed over are complete.
    for (BuiltinException which : kAll) setBuiltinExceptionClass(which, builtInClass(builtinExceptionName(which)));
}

}  // namespace

NameDictionary& classDictionary() {
    // Heap-allocated and never deleted, so it needs no destruction at process exit.
    static NameDictionary* dictionary = new NameDictionary();  // lives for the process
    return *dictionary;
}

void registerClass(ClassRecord* cls) {
    // A nil or empty name is skipped; registering a name again replaces the class stored for it.
    if (cls && strLength(cls->name) > 0) classDictionary().insert(strView(cls->name), cls);
}

ClassRecord* findClassByName(std::string_view name) { return static_cast<ClassRecord*>(classDictionary().find(name)); }

void buildBuiltInClasses() {
    if (built) return;
    // Set before building, so a call made while the build runs returns at once.
    built = true;
    forEachSpec([](SpecRef r) {
        buildClass(*r.spec, &builtInRecords[r.index]);
        return false;
    });
    handOverExceptionClasses();
}

bool builtInClassesBuilt() { return built; }

ClassRecord* builtInClass(std::string_view name) {
    int index = indexOfClass(name);
    return index >= 0 ? &builtInRecords[index] : nullptr;
}

int builtInClassCount() {
    int count = 0;
    forEachSpec([&](SpecRef) {
        ++count;
        return false;
    });
    return count;
}

ClassRecord* builtInClassAt(int index) {
    // builtInClassCount walks every family on each call; nothing is cached.
    return index >= 0 && index < builtInClassCount() ? &builtInRecords[index] : nullptr;
}

ClassRecord* projectItemClass(int kind) {
    if (kind < 6 || kind > 8) return nullptr;
    // The unnamed classes close the core family, in kind order.
    int seen = 0, wanted = kind - 6, found = -1;
    forEachSpec([&](SpecRef r) {
        if (!r.spec->name && seen++ == wanted) found = r.index;
        return found >= 0;
    });
    return found >= 0 ? &builtInRecords[found] : nullptr;
}

ClassRecord* applicationClass() { return builtInClass("Application"); }
ClassRecord* windowClass() { return builtInClass("Window"); }
ClassRecord* timerClass() { return builtInClass("Timer"); }
ClassRecord* pictureClass() { return builtInClass("Picture"); }
ClassRecord* mouseCursorClass() { return builtInClass("MouseCursor"); }
ClassRecord* movieClass() { return builtInClass("Movie"); }
ClassRecord* databaseClass() { return builtInClass("Database"); }
ClassRecord* folderItemClass() { return builtInClass("FolderItem"); }
ClassRecord* dateClass() { return builtInClass("Date"); }
ClassRecord* graphicsClass() { return builtInClass("Graphics"); }

EventDefinition* builtInEvent(std::string_view className, std::string_view eventName) {
    const ClassSpec* spec = specOfClass(className);
    if (!spec) return nullptr;
    // Only the class's own table is searched, not its superclasses'.
    for (const ::EventTableEntry& e : spec->events)
        if (nameEqual(eventName, e.name)) return e.definition;
    return nullptr;
}

EventDefinition* applicationOpenEvent() { return builtInEvent("Application", "Open"); }
EventDefinition* applicationCloseEvent() { return builtInEvent("Application", "Close"); }

}  // namespace rt
