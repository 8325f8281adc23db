/*
 * Registers plug-in classes, class extensions and controls with the runtime's class registry.
 * registerControl reads the definition's version word: it rebuilds version 1 as a heap-built
 * version-4 definition and sends versions 3 and 4 straight to registerControlV4. That function
 * builds the PluginClassEntry and a RectControl subclass, copies the behaviour table, and
 * registers properties, methods and events, plus named routines and interfaces for version 4.
 * Afterwards tellDataOffset writes the data offset back into the plug-in's definition. Plug-in
 * pointers are checked for readability or code before use, and most rejections add a diagnostic.
 */
#include "plugins/class_registration.h"

#include <string>

#include "object/class_registry.h"
#include "object/object.h"
#include "plugins/control_panes.h"
#include "plugins/member_registration.h"
#include "plugins/plugin_memory.h"

namespace rt::plugins {
namespace {

// Plug-ins with any other API version get null from the class and extension registrations, with no
// diagnostic.
bool acceptsClasses(const PluginRecord* plugin) { return plugin->apiVersion == 3 || plugin->apiVersion == 4; }

using ControlHook = void (*)(ObjectInstance* instance);

// Class hooks of every plug-in control: the behaviour table's first two entries.
void controlConstructed(ObjectInstance* instance, ClassRecord* cls) {
    // The entry is found from the class under construction. A missing entry, table or slot makes
    // the hook a no-op, and copyBehaviour has already cleared slots that are not code.
    const PluginClassEntry* entry = entryForClass(cls);
    if (entry && entry->behaviour && entry->behaviour->constructed)
        reinterpret_cast<ControlHook>(entry->behaviour->constructed)(instance);
}

void controlDestroying(ObjectInstance* instance, ClassRecord* cls) {
    const PluginClassEntry* entry = entryForClass(cls);
    if (entry && entry->behaviour && entry->behaviour->destroying)
        reinterpret_cast<ControlHook>(entry->behaviour->destroying)(instance);
}

bool badRoutine(const PluginRecord* plugin, const void* routine) {
    // A null routine is allowed; only a non-null pointer outside the module's code counts as bad.
    return routine && !isPluginCode(plugin->module, routine);
}

// Only spaces and tabs are trimmed, so " IFoo\t" becomes "IFoo".
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

const MethodNode* findMethodUpward(const ClassRecord* cls, const StringValue* name) {
    // The search walks the class and then each superclass, and the first name match wins, so a
    // subclass method hides an inherited one.
    for (const ClassRecord* c = cls; c; c = c->superclass)
        for (const MethodNode* m = c->methods.first; m; m = m->next)
            if (nameEqual(m->name, name)) return m;
    return nullptr;
}

// Whether cls has a method of the same name and parameter types for every
// method of the interface (what the interface tables of start-up require).
bool implementsAll(const ClassRecord* cls, const ClassRecord* iface) {
    // Only parameter count and parameter type pointers are compared, not result types. An
    // interface with no methods is met by any class.
    for (const MethodNode* m = iface->methods.first; m; m = m->next) {
        const MethodNode* impl = findMethodUpward(cls, m->name);
        if (!impl || impl->entry.parameterCount != m->entry.parameterCount) return false;
        for (int32_t i = 0; i < m->entry.parameterCount; ++i)
            if (impl->entry.parameters[i].type != m->entry.parameters[i].type) return false;
    }
    return true;
}

void addInterfaces(ClassRecord* cls, const char* list) {
    std::string_view names;
    if (!list || !readPluginText(list, names)) return;
    while (!names.empty()) {
        // When no comma is left, the rest is the last name and names becomes empty, ending the
        // loop. For example, "IA, IB" yields "IA" then "IB".
        size_t comma = names.find(',');
        std::string_view name = trimmed(names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        ClassRecord* iface = name.empty() ? nullptr : findClassForPlugins(name);
        // Empty names, unknown names and classes that are not interfaces are skipped without a
        // diagnostic.
        if (!iface || !iface->isInterface) continue;
        // An interface the control does not fully implement would leave empty
        // slots in its interface table: it is not added.
        if (!implementsAll(cls, iface)) {
            addDiagnostic("Invalid plugin interface: " + std::string(strView(cls->name)) + " does not implement " +
                          std::string(name));
            continue;
        }
        addInterface(cls, iface);
    }
}

// Copies the behaviour table, clearing (with a diagnostic) entries that are
// not code; null when there is no readable table.
const PluginControlBehaviour* copyBehaviour(const PluginRecord* plugin, const std::string& control,
                                            const PluginControlBehaviour* table, PluginControlBehaviour& copy) {
    // A missing table is not an error; the control simply has no behaviour hooks.
    if (!table) return nullptr;
    if (!isReadable(table, sizeof *table)) {
        addDiagnostic("Invalid plugin behaviour table of " + control + ": not readable");
        return nullptr;
    }
    copy = *table;
    void** routines = reinterpret_cast<void**>(&copy);
    for (size_t i = 0; i < sizeof copy / sizeof(void*); ++i) {
        if (badRoutine(plugin, routines[i])) {
            // The offset reported is 4 × the entry index, so the third entry reports offset 8.
            addDiagnostic("Invalid plugin behaviour routine of " + control + ": entry at offset " +
                          std::to_string(4 * i) + " is not code");
            routines[i] = nullptr;
        }
    }
    // The returned pointer is into copy, which is the entry's behaviourTable, so it lives as long
    // as the entry.
    return &copy;
}

// Writes the data offset into a plug-in's definition, where it may: only into
// the plug-in's own data (see isModuleData).
void tellDataOffset(PluginRecord* plugin, int32_t* word, std::string_view control) {
    // The word is written only when it lies wholly in module data. Otherwise a diagnostic is added
    // and the registration still stands.
    if (isModuleData(plugin->module, word, sizeof *word))
        *word = kControlDataOffset;
    else
        addDiagnostic("Invalid plugin control " + std::string(control) +
                      ": its definition is not in the plug-in's data; the data offset is not written");
}

ClassRecord* registerControlV4(PluginRecord* plugin, PluginControlDefinition* d, int32_t version) {
    std::string_view name;
    if (!readPluginText(d->name, name) || name.empty()) {
        addDiagnostic("Invalid plugin control: no name");
        return nullptr;
    }
    // Sizes from 0 up to 0x1000000 inclusive pass; -1 or 0x1000001 is rejected before anything is
    // allocated.
    if (d->dataSize < 0 || d->dataSize > 0x1000000) {
        addDiagnostic("Invalid plugin control " + std::string(name) + ": data size " + std::to_string(d->dataSize));
        return nullptr;
    }
    auto* entry = new PluginClassEntry;
    entry->name = std::string(name);
    entry->definition = d;
    entry->plugin = plugin;
    entry->isControl = true;
    entry->flags = d->flags;
    // Runtime control fields fill the first kControlDataOffset bytes and plug-in data follows, so
    // dataSize 16 gives 92 + 16 = 108 bytes.
    entry->instanceSize = kControlDataOffset + d->dataSize;
    entry->behaviour = copyBehaviour(plugin, entry->name, d->behaviour, entry->behaviourTable);

    ClassRecord* cls = newClassRecord(name, entry->instanceSize);
    cls->superclass = builtInClass("RectControl");
    // The runtime's own hooks are installed rather than the plug-in's, and they dispatch through
    // the copied behaviour table.
    cls->constructor = &controlConstructed;
    cls->destructor = &controlDestroying;
    entry->cls = cls;
    // The name string is made on the first control registration and shared by every control class
    // after it.
    static StringValue* const createPane = strFromC("CreatePane");
    addEventHandler(cls, createPane, reinterpret_cast<void*>(&pluginControlCreatePane), 0);

    // Automatic values of these properties sit at kControlDataOffset + parameter.
    registerProperties(cls, d->properties, d->propertyCount, {kControlDataOffset, true, d->dataSize}, plugin->module);
    registerMethods(cls, d->methods, d->methodCount, plugin->module);
    registerEvents(cls, d->events, d->eventCount, plugin->module);

    // Version 3 definitions end before the named-routine fields, so those fields are read only for
    // version 4.
    if (version == 4) {
        if (isReadableArray(d->namedRoutines, d->namedRoutineCount, sizeof(PluginNamedRoutine))) {
            for (int32_t i = 0; i < d->namedRoutineCount; ++i) {
                std::string_view routineName;
                // Routines with an unreadable or empty name, or with no exported routine, are
                // skipped silently. Each remaining one becomes a handler under its own name.
                if (!readPluginText(d->namedRoutines[i].name, routineName) || routineName.empty()) continue;
                void* routine = exportedRoutine(plugin, d->namedRoutines[i].exportsIndex);
                if (!routine) continue;
                Str text(routineName);
                addEventHandler(cls, text.get(), routine, 0);
            }
        } else {
            // Even when the routine list is unreadable, interfaces are still added and the control
            // is still registered.
            addDiagnostic("Invalid plugin routine list of " + entry->name);
        }
        addInterfaces(cls, d->interfaces);
    }
    addRegisteredControl(entry);
    return cls;
}

// Builds the version-4 form of a version-1 definition (kept for ever: the
// runtime holds pointers into it).
PluginControlDefinition* convertVersion1(PluginRecord* plugin, const PluginControlDefinitionV1* v1) {
    // Fields that are not copied below stay zero from value-initialisation.
    auto* d = new PluginControlDefinition{};
    d->version = 4;
    d->name = v1->name;
    d->dataSize = v1->dataSize;
    d->flags = v1->flags;
    d->word16 = v1->word16;
    d->word20 = v1->word20;
    if (isReadableArray(v1->properties, v1->propertyCount, sizeof(PluginV1Property))) {
        d->propertyCount = v1->propertyCount;
        // At least one element is allocated, even for a count of 0, so properties is non-null
        // whenever the list was readable.
        d->properties = new PluginPropertyDefinition[v1->propertyCount > 0 ? v1->propertyCount : 1]{};
        for (int32_t i = 0; i < v1->propertyCount; ++i) {
            const PluginV1Property& p = v1->properties[i];
            auto& q = d->properties[i];
            q.name = p.name;
            q.typeName = p.typeName;
            q.flags = p.flags;
            // Version 1 properties carry no routines: both accessors are automatic, and the
            // parameter is the old data offset.
            q.getter = reinterpret_cast<void*>(kAutomaticAccessor);
            q.setter = reinterpret_cast<void*>(kAutomaticAccessor);
            q.parameter = p.dataOffset;
        }
    } else {
        // An unreadable list leaves the count 0 and the pointer null, and the control registers
        // without properties.
        addDiagnostic("Invalid plugin property list of a version 1 control: count " + std::to_string(v1->propertyCount));
    }
    if (isReadableArray(v1->methods, v1->methodCount, sizeof(PluginV1Method))) {
        d->methodCount = v1->methodCount;
        d->methods = new PluginMethodDefinition[v1->methodCount > 0 ? v1->methodCount : 1]{};
        for (int32_t i = 0; i < v1->methodCount; ++i)
            d->methods[i] = {exportedRoutine(plugin, v1->methods[i].exportsIndex), nullptr, v1->methods[i].declaration};
    } else {
        addDiagnostic("Invalid plugin method list of a version 1 control: count " + std::to_string(v1->methodCount));
    }
    // Events and behaviour still point into the plug-in's own version 1 definition.
    d->events = v1->events;
    d->eventCount = v1->eventCount;
    d->behaviour = v1->behaviour;
    return d;
}

}  // namespace

ClassRecord* registerPluginClass(PluginRecord* plugin, const PluginClassDefinition* definition) {
    if (!acceptsClasses(plugin)) return nullptr;
    std::string_view name;
    if (!isReadable(definition, sizeof *definition) || !readPluginText(definition->name, name) || name.empty()) {
        addDiagnostic("Invalid plugin class: no name");
        return nullptr;
    }
    // A name already in use, built-in or registered, drops the class.
    if (findClassForPlugins(name)) {
        addDiagnostic("Invalid plugin class " + std::string(name) + ": a class of that name exists");
        return nullptr;
    }
    auto* entry = new PluginClassEntry;
    entry->name = std::string(name);
    entry->definition = definition;
    entry->plugin = plugin;
    if (badRoutine(plugin, definition->constructor) || badRoutine(plugin, definition->destructor)) {
        addDiagnostic("Invalid plugin class " + std::string(name) + ": constructor or destructor is not code");
        return nullptr;
    }
    // Plug-in classes start at kDefaultInstanceSize; later extensions may grow them.
    ClassRecord* cls = newClassRecord(name, kDefaultInstanceSize);
    // Unlike controls, the plug-in's constructor and destructor go straight onto the class record.
    cls->constructor = reinterpret_cast<ClassHook>(definition->constructor);
    cls->destructor = reinterpret_cast<ClassHook>(definition->destructor);
    entry->cls = cls;
    addRegisteredClass(entry);
    return cls;
}

ClassRecord* registerClassExtension(PluginRecord* plugin, const PluginClassExtension* extension) {
    if (!acceptsClasses(plugin)) return nullptr;
    std::string_view name;
    if (!isReadable(extension, sizeof *extension) || !readPluginText(extension->className, name)) {
        addDiagnostic("Invalid plugin class extension: no class name");
        return nullptr;
    }
    ClassRecord* cls = findClassForPlugins(name);
    if (!cls) {
        addDiagnostic("Invalid plugin class extension: no class " + std::string(name));
        return nullptr;
    }
    // A class that a plug-in registered grows to hold its automatic values;
    // any other class must already have room for them.
    const PluginClassEntry* entry = entryForClass(cls);
    const bool grows = entry && !entry->isControl;
    // The third field is -1 for a class that grows. Otherwise it is the room already past
    // kDefaultInstanceSize, so an instanceSize of kDefaultInstanceSize + 8 gives 8. Plug-in
    // controls count as fixed.
    PropertyStorage storage{kDefaultInstanceSize, false, grows ? -1 : cls->instanceSize - kDefaultInstanceSize};
    registerProperties(cls, extension->properties, extension->propertyCount, storage, plugin->module);
    registerMethods(cls, extension->methods, extension->methodCount, plugin->module);
    registerEvents(cls, extension->events, extension->eventCount, plugin->module);
    return cls;
}

ClassRecord* registerControl(PluginRecord* plugin, void* definition) {
    // Only the version word is checked first, because the size to check depends on the version.
    if (!isReadable(definition, 4)) {
        addDiagnostic("Invalid plugin control: no definition");
        return nullptr;
    }
    const int32_t version = *static_cast<int32_t*>(definition);
    if (version == 1) {
        auto* v1 = static_cast<PluginControlDefinitionV1*>(definition);
        if (!isReadable(v1, sizeof *v1)) {
            addDiagnostic("Invalid plugin control: damaged definition");
            return nullptr;
        }
        PluginControlDefinition* converted = convertVersion1(plugin, v1);
        ClassRecord* cls = registerControlV4(plugin, converted, 4);
        if (cls) {
            // The converted copy always gets the offset. The plug-in's original receives it only
            // through tellDataOffset.
            converted->dataOffset = kControlDataOffset;
            tellDataOffset(plugin, &v1->dataOffset, strView(cls->name));
        }
        return cls;
    }
    if (version == 3 || version == 4) {
        auto* d = static_cast<PluginControlDefinition*>(definition);
        // For version 3, only the prefix before namedRoutines has to be readable.
        const size_t size = version == 4 ? sizeof *d : offsetof(PluginControlDefinition, namedRoutines);
        if (!isReadable(d, size)) {
            addDiagnostic("Invalid plugin control: damaged definition");
            return nullptr;
        }
        ClassRecord* cls = registerControlV4(plugin, d, version);
        if (cls) tellDataOffset(plugin, &d->dataOffset, strView(cls->name));
        return cls;
    }
    addDiagnostic("Invalid plugin control: definition version " + std::to_string(version));
    return nullptr;
}

}  // namespace rt::plugins
