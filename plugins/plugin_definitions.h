// The records a plug-in hands to the registration routines. They belong to the
// plug-in, are read in place and must outlive the process's use of them (the
// runtime keeps pointers into them). Strings are zero-terminated C strings;
// routines use the C calling convention.
#pragma once

#include <cstdint>

extern "C" {

// Exports table entry (12 bytes); index k denotes the routine in word 1 of entry k.
struct PluginExportEntry {
    uint32_t word0;
    void* routine;
    uint32_t word2;
};
static_assert(sizeof(PluginExportEntry) == 12);

// Getter/setter words: 0 none, -1 automatic, else the routine.
constexpr intptr_t kAutomaticAccessor = -1;
constexpr uint32_t kPropertyRedraws = 1;  // control property: automatic setter redraws

struct PluginPropertyDefinition {  // 40 bytes
    uint32_t unused0;
    const char* name;
    const char* typeName;
    uint32_t flags;
    void* getter;
    void* setter;
    int32_t parameter;  // automatic accessors: offset within the plug-in's part of the instance
    uint32_t unused[3];
};
static_assert(sizeof(PluginPropertyDefinition) == 40);

struct PluginMethodDefinition {  // 12 bytes
    void* routine;
    void* secondRoutine;
    const char* declaration;
};
static_assert(sizeof(PluginMethodDefinition) == 12);

struct PluginEventDefinition {  // 8 bytes
    const char* declaration;
    void* eventSlot;  // written by the runtime: the registered event
};
static_assert(sizeof(PluginEventDefinition) == 8);

struct PluginClassDefinition {
    uint32_t unused0;
    const char* name;
    uint32_t unused[3];
    void* constructor;  // (instance, class record)
    void* destructor;
};
static_assert(sizeof(PluginClassDefinition) == 28);

struct PluginClassExtension {
    uint32_t unused0;
    const char* className;
    uint32_t unused[5];
    PluginPropertyDefinition* properties;
    int32_t propertyCount;
    PluginMethodDefinition* methods;
    int32_t methodCount;
    PluginEventDefinition* events;
    int32_t eventCount;
};
static_assert(sizeof(PluginClassExtension) == 52);

// Hook routines of a control; a null entry is skipped.
struct PluginControlBehaviour {
    void* constructed;      // 0: (instance)
    void* destroying;       // 4: (instance)
    void* draw;             // 8: (instance, graphics)
    void* mouseDown;        // 12: (instance, x, y, modifiers) -> Boolean
    void* mouseDrag;        // 16: (instance, x, y)
    void* mouseUp;          // 20: (instance, x, y)
    void* gotFocus;         // 24: (instance)
    void* lostFocus;        // 28: (instance)
    void* keyDown;          // 32: (instance, char, key code, modifiers) -> Boolean
    void* paneOpened;       // 36: (instance)
    void* paneClosed;       // 40: (instance)
    void* idle;             // 44: (instance), every 10 ticks of 16 ms while the pane exists
    void* drawInto;         // 48: (instance, graphics)
    void* notification;     // 52: (instance)
};
static_assert(sizeof(PluginControlBehaviour) == 56);

constexpr uint32_t kControlTakesFocus = 1;
constexpr uint32_t kControlHasNoPane = 4;
constexpr int32_t kControlDataOffset = 92;  // the plug-in's data within a control instance

struct PluginNamedRoutine {
    const char* name;
    int32_t exportsIndex;
};

struct PluginControlDefinition {  // versions 3 and 4
    int32_t version;
    const char* name;
    int32_t dataSize;
    uint32_t flags;
    uint32_t word16, word20;
    uint32_t unused24, unused28;
    PluginPropertyDefinition* properties;
    int32_t propertyCount;
    PluginMethodDefinition* methods;
    int32_t methodCount;
    PluginEventDefinition* events;
    int32_t eventCount;
    PluginControlBehaviour* behaviour;
    int32_t dataOffset;  // written by the runtime
    PluginNamedRoutine* namedRoutines;  // version 4
    int32_t namedRoutineCount;
    const char* interfaces;  // version 4: comma-separated interface names, or null
};
static_assert(sizeof(PluginControlDefinition) == 76);

struct PluginV1Property {  // 20 bytes
    uint32_t unused0;
    const char* name;
    const char* typeName;
    uint32_t flags;
    int32_t dataOffset;
};
static_assert(sizeof(PluginV1Property) == 20);

struct PluginV1Method {  // 8 bytes
    int32_t exportsIndex;
    const char* declaration;
};
static_assert(sizeof(PluginV1Method) == 8);

struct PluginControlDefinitionV1 {
    int32_t version;
    const char* name;
    int32_t dataSize;
    uint32_t flags;
    uint32_t word16, word20;
    PluginV1Property* properties;
    int32_t propertyCount;
    PluginV1Method* methods;
    int32_t methodCount;
    PluginEventDefinition* events;
    int32_t eventCount;
    PluginControlBehaviour* behaviour;
    int32_t dataOffset;  // written by the runtime
};
static_assert(sizeof(PluginControlDefinitionV1) == 56);

using PluginResolver = void* (*)(const char* name);
using PluginMainRoutine = void (*)(PluginResolver resolver);

}  // extern "C"
