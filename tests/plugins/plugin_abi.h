/* What a plug-in author writes against: the resolver, the definition records
 * read by the registration routines, and the runtime routines the test
 * plug-ins ask for by name. */
#ifndef TEST_PLUGIN_ABI_H
#define TEST_PLUGIN_ABI_H

/* Placed in a property's getter and setter slots for the properties the widgets plug-in calls
   automatic. It is all ones as a pointer, so it differs from null and from the routine addresses
   those slots otherwise hold. */
#define PLUGIN_EXPORT __declspec(dllexport)
#define AUTOMATIC ((void*)-1)

typedef void* (*Resolver)(const char* name);
typedef struct StringValue StringValue;

typedef struct { unsigned word0; void* routine; unsigned word2; } ExportEntry;

typedef struct {
    unsigned unused0;
    const char* name;
    const char* typeName;
    unsigned flags;
    void* getter;
    void* setter;
    /* For an automatic property the widgets plug-in puts the data offset here (0, 4, 8). For
       Doubled it puts 2, which the runtime hands to doubledGet and doubledSet as their parameter
       argument. */
    int parameter;
    unsigned unused[3];
} PropertyDefinition;

typedef struct { void* routine; void* secondRoutine; const char* declaration; } MethodDefinition;
/* eventSlot is zero in the plug-in's own record and is read back after registration. This means
   the tests look for what the registration routine wrote into the record it was given. */
typedef struct { const char* declaration; void* eventSlot; } EventDefinitionRecord;

typedef struct {
    unsigned unused0;
    const char* name;
    unsigned unused[3];
    void* constructor;
    void* destructor;
} ClassDefinition;

typedef struct {
    unsigned unused0;
    const char* className;
    unsigned unused[5];
    PropertyDefinition* properties;
    int propertyCount;
    MethodDefinition* methods;
    int methodCount;
    EventDefinitionRecord* events;
    int eventCount;
} ClassExtension;

typedef struct {
    void* constructed;
    void* destroying;
    /* The widgets plug-in puts draw at index 0, mouse-down at 1, mouse-up at 3, pane-opened at 7
       and pane-closed at 8, and leaves the rest null. */
    void* hooks[12];
} ControlBehaviour;

/* The widgets plug-in pairs "ResetHook" with 0, which is the index of the only entry in its
   exports table. */
typedef struct { const char* name; int exportsIndex; } NamedRoutine;

typedef struct {
    int version;
    const char* name;
    int dataSize;
    unsigned flags;
    unsigned word16, word20, unused24, unused28;
    PropertyDefinition* properties;
    int propertyCount;
    MethodDefinition* methods;
    int methodCount;
    EventDefinitionRecord* events;
    int eventCount;
    ControlBehaviour* behaviour;
    /* Zero in the plug-in's record; the widgets plug-in reads it back after PluginRegisterControl
       returns. */
    int dataOffset;
    NamedRoutine* namedRoutines;
    int namedRoutineCount;
    const char* interfaces;
} ControlDefinition;

typedef struct { unsigned unused0; const char* name; const char* typeName; unsigned flags; int dataOffset; } V1Property;
typedef struct { int exportsIndex; const char* declaration; } V1Method;
/* The version-1 layout. Properties carry a data offset instead of accessors, and methods carry an
   exports index instead of routine pointers. */
typedef struct {
    int version;
    const char* name;
    int dataSize;
    unsigned flags;
    unsigned word16, word20;
    V1Property* properties;
    int propertyCount;
    V1Method* methods;
    int methodCount;
    EventDefinitionRecord* events;
    int eventCount;
    ControlBehaviour* behaviour;
    int dataOffset;
} ControlDefinitionV1;

/* Runtime routines, filled from the resolver. */
typedef void (*RegisterVersionFn)(int);
/* One signature for every Register routine that takes a definition record, so the caller passes a
   pointer to whichever record type that routine reads. */
typedef void (*RegisterRecordFn)(const void*);
typedef void (*RegisterDataSourceFn)(const char*, void*);
typedef StringValue* (*BuildStringFn)(const char*, int);
typedef const char* (*CStringFn)(StringValue*);
typedef void (*StringRefFn)(StringValue*);

#endif
