/* A plug-in as a third party would write one: a "Counter" class with members,
 * a "Gauge" control, global methods and a data source, all registered through
 * routines obtained from the resolver. */
#include "plugin_abi.h"

/* All null until MORXPluginMain fills them. counterDescribe and shout call buildString and cString
   without checking them. */
static BuildStringFn buildString;
static CStringFn cString;
static StringRefFn unlockString;

/* What the runtime did to us, for the tests to read. */
PLUGIN_EXPORT int countersConstructed, countersDestroyed, gaugesConstructed, gaugesDestroyed;
PLUGIN_EXPORT void* changedEventSlot;
PLUGIN_EXPORT int gaugeDataOffset;
PLUGIN_EXPORT int resolverFoundAll;
/* Only the first two words are given; aggregate initialisation zeroes the other sixteen (or
   eleven). These tables go to PluginRegisterDBEngine and PluginRegisterDBCursor unchanged. */
PLUGIN_EXPORT unsigned engineTable[18] = {4, 0xFFFFFFFF};
PLUGIN_EXPORT unsigned cursorTable[13] = {4, 0xFFFFFFFF};

/* ---- Counter: Count (automatic Integer at 0), Label (automatic String at 4),
 * Doubled (plug-in accessors) ---- */
#define COUNT(self) (*(int*)((char*)(self) + 24))

/* Gives every new Counter the count 100 through COUNT, which is the int 24 bytes into the
   instance. The class argument goes unused. */
static void counterConstruct(void* self, void* cls) {
    (void)cls;
    COUNT(self) = 100;
    ++countersConstructed;
}
static void counterDestroy(void* self, void* cls) {
    (void)self, (void)cls;
    ++countersDestroyed;
}
/* Add's first routine changes the count and answers the new total. Its second routine,
   counterAddPreview, leaves the count alone: with a count of 100 and n = 2, it answers 2100 and
   the count stays 100. */
static int counterAdd(void* self, int n) { return COUNT(self) += n; }
static int counterAddPreview(void* self, int n) { return COUNT(self) + 1000 * n; }
static StringValue* counterDescribe(void* self) {
    char text[32] = "Counter=";
    int i = 8, v = COUNT(self), digits[12], d = 0;
    /* The do-while makes a count of 0 still give one digit. Digits are collected lowest first and
       written out in reverse, so 105 collects 5, 0, 1 and yields "Counter=105" with length 11. */
    do digits[d++] = v % 10; while ((v /= 10) > 0);
    while (d > 0) text[i++] = (char)('0' + digits[--d]);
    /* buildString is given the length, so text needs no terminator beyond the zeroed rest of the
       array. */
    return buildString(text, i);
}
static int doubledGet(void* self, int parameter) { return COUNT(self) * parameter; }
/* Integer division by the parameter 2 truncates. Setting 7 stores 3, and reading Doubled then
   gives 6. */
static void doubledSet(void* self, int parameter, int value) { COUNT(self) = value / parameter; }

static ClassDefinition counterClass = {0, "Counter", {0}, counterConstruct, counterDestroy};
/* Four entries, matching the count of 4 in counterExtension. Label's type name is in lower case
   and the fourth entry's type is Long. */
static PropertyDefinition counterProperties[] = {
    {0, "Count", "Integer", 0, AUTOMATIC, AUTOMATIC, 0, {0}},
    {0, "Label", "string", 0, AUTOMATIC, AUTOMATIC, 4, {0}},
    {0, "Doubled", "Integer", 0, doubledGet, doubledSet, 2, {0}},
    {0, "Broken", "Long", 0, AUTOMATIC, AUTOMATIC, 8, {0}},
};
/* The last two entries reuse counterAdd under declarations of other shapes: one parameter with no
   type, and a Long result. */
static MethodDefinition counterMethods[] = {
    {counterAdd, counterAddPreview, "Add(n As Integer) As Integer"},
    {counterDescribe, 0, "Describe() As String"},
    {counterAdd, 0, "Bad(x)"},
    {counterAdd, 0, "Worse() As Long"},
};
static EventDefinitionRecord counterEvents[] = {{"Changed(n As Integer, ByRef total As Double)", 0}};
/* The extension names the class "COUNTER" while counterClass registers "Counter". The counts 4, 4
   and 1 have to match the lengths of the three arrays. */
static ClassExtension counterExtension = {0, "COUNTER", {0}, counterProperties, 4, counterMethods, 4, counterEvents, 1};

/* ---- global methods ---- */
static int twice(int x) { return 2 * x; }
/* Twice's second routine answers one more than the first: 5 gives 10 from twice and 11 from
   twiceSecond. */
static int twiceSecond(int x) { return 2 * x + 1; }
static StringValue* shout(StringValue* s) {
    const char* in = cString(s);
    char out[256];
    int n = 0;
    /* Only ASCII a to z are raised by 32. Copying stops at the terminator or after 255 characters,
       so "Hi z!" gives "HI Z!" and a longer input is cut short. */
    for (; in[n] && n < 255; ++n) out[n] = (in[n] >= 'a' && in[n] <= 'z') ? (char)(in[n] - 32) : in[n];
    /* out is never terminated; the count n tells buildString where the text ends. */
    return buildString(out, n);
}
static MethodDefinition twiceMethod = {twice, twiceSecond, "Twice(x As Integer) As Integer"};
static MethodDefinition shoutMethod = {shout, 0, "Shout(s As String) As String"};

/* ---- Gauge: a version-4 control with Level (automatic, redrawing) at 4 ---- */
static void gaugeConstructed(void* self) { (void)self; ++gaugesConstructed; }
static void gaugeDestroying(void* self) { (void)self; ++gaugesDestroyed; }
/* Both Gauge methods work on the int 96 bytes into the instance: Reset zeroes it and answers 1,
   PerformAction adds one. gaugeReset also fills the only exports entry. */
static int gaugeReset(void* self) { *(int*)((char*)self + 96) = 0; return 1; }
static void gaugePerformAction(void* self) { *(int*)((char*)self + 96) += 1; }
static ExportEntry exportsTable[] = {{0, gaugeReset, 0}};
/* The Gauge's pane: it paints itself red through the runtime's Graphics
 * routines, claims clicks and reports what it sees of itself. */
typedef void (*ControlFn)(void*);
typedef void (*BoundsFn)(void*, short*);
typedef void* (*ObjectFn)(void*);
typedef void (*FillRectFn)(void*, int, int, int, int);
typedef void (*ColourSetFn)(void*, int, int);
static BoundsFn getBounds;
static ObjectFn graphicsDC, controlHWND, controlWindow;
static ControlFn unlockObject;
static FillRectFn fillRect;
static ColourSetFn setForeColour;
PLUGIN_EXPORT int gaugeDraws, gaugeDrewWithDC, gaugePanesOpened, gaugePanesClosed, gaugeMouseUps;
PLUGIN_EXPORT int gaugeMouseDown[3];
PLUGIN_EXPORT short gaugeOpenedBounds[4];
PLUGIN_EXPORT void* gaugeOpenedHWND;
PLUGIN_EXPORT void* gaugeOpenedWindow;
static void gaugeDraw(void* self, void* g) {
    (void)self;
    ++gaugeDraws;
    /* Records only whether the graphics object yields a device context, not the context itself. */
    gaugeDrewWithDC = graphicsDC(g) != 0;
    setForeColour(g, 0, 0xFF0000);
    fillRect(g, 0, 0, 1000, 1000);
}
static int gaugeMouse(void* self, int x, int y, int modifiers) {
    (void)self;
    /* Keeps just the latest mouse-down position and modifiers. Answering 1 is how the pane claims
       the click. */
    gaugeMouseDown[0] = x, gaugeMouseDown[1] = y, gaugeMouseDown[2] = modifiers;
    return 1;
}
static void gaugeMouseUp(void* self, int x, int y) { (void)self, (void)x, (void)y; ++gaugeMouseUps; }
static void gaugePaneOpened(void* self) {
    ++gaugePanesOpened;
    /* Fills the four shorts of gaugeOpenedBounds in the order GetControlBounds writes them. */
    getBounds(self, gaugeOpenedBounds);
    gaugeOpenedHWND = controlHWND(self);
    gaugeOpenedWindow = controlWindow(self);
    /* The window reference is released as soon as it is recorded, so gaugeOpenedWindow holds an
       address for comparison, not a held reference. */
    unlockObject(gaugeOpenedWindow);
}
static void gaugePaneClosed(void* self) { (void)self; ++gaugePanesClosed; }
static ControlBehaviour gaugeBehaviour = {gaugeConstructed, gaugeDestroying,
                                          {gaugeDraw, gaugeMouse, 0, gaugeMouseUp, 0, 0, 0, gaugePaneOpened,
                                           gaugePaneClosed}};
/* Flags 1 on Level, and the automatic data at offset 4. */
static PropertyDefinition gaugeProperties[] = {{0, "Level", "Integer", 1, AUTOMATIC, AUTOMATIC, 4, {0}}};
static MethodDefinition gaugeMethods[] = {{gaugeReset, 0, "Reset"}, {gaugePerformAction, 0, "PerformAction"}};
static NamedRoutine gaugeRoutines[] = {{"ResetHook", 0}};
/* Version 4, data size 16, flags 1. The interfaces text is comma-separated with uneven spacing and
   includes the name NoSuchInterface. dataOffset starts at 0 and is copied out after registration. */
static ControlDefinition gaugeControl = {4, "Gauge", 16, 1, 0, 0, 0, 0, gaugeProperties, 1, gaugeMethods, 2, 0, 0,
                                         &gaugeBehaviour, 0, gaugeRoutines, 1,
                                         "actionNotificationReceiver, actionSource,NoSuchInterface"};

/* ---- a data source ---- */
static void* openSource(void* a, void* b) { return (char*)a + 10 * (int)(long)b; }

/* Every routine is resolved before anything is registered, under names in mixed case. Nothing at
   all is registered unless each one was found and an unknown name resolves to null. */
PLUGIN_EXPORT void MORXPluginMain(Resolver resolve) {
    RegisterVersionFn version = (RegisterVersionFn)resolve("RegisterPluginVersion");
    RegisterRecordFn exportsFn = (RegisterRecordFn)resolve("registerpluginexports");
    RegisterRecordFn registerClass = (RegisterRecordFn)resolve("PluginRegisterClass");
    RegisterRecordFn extend = (RegisterRecordFn)resolve("PluginRegisterClassExtension");
    RegisterRecordFn method = (RegisterRecordFn)resolve("PluginRegisterMethod");
    RegisterRecordFn control = (RegisterRecordFn)resolve("PluginRegisterControl");
    RegisterDataSourceFn source = (RegisterDataSourceFn)resolve("RegisterDataSource");
    RegisterRecordFn dbEngine = (RegisterRecordFn)resolve("PluginRegisterDBEngine");
    RegisterRecordFn dbCursor = (RegisterRecordFn)resolve("PluginRegisterDBCursor");
    buildString = (BuildStringFn)resolve("MORXBuildString");
    cString = (CStringFn)resolve("StringGetCString");
    unlockString = (StringRefFn)resolve("MORXUnlockString");
    getBounds = (BoundsFn)resolve("GetControlBounds");
    graphicsDC = (ObjectFn)resolve("MORXGraphicsDC");
    controlHWND = (ObjectFn)resolve("GetControlHWND");
    controlWindow = (ObjectFn)resolve("getControlWindow");
    unlockObject = (ControlFn)resolve("MORXUnlockObject");
    fillRect = (FillRectFn)resolve("RuntimeGraphicsFillRect");
    setForeColour = (ColourSetFn)resolve("graphicsForeColorSetter");
    resolverFoundAll = getBounds && graphicsDC && controlHWND && controlWindow && unlockObject && fillRect &&
                       setForeColour && version && exportsFn && registerClass && extend && method && control && source && dbEngine &&
                       dbCursor && buildString && cString && unlockString && !resolve("NoSuchRoutine");
    if (!resolverFoundAll) return;

    /* The version is announced first. The exports table goes in before the Gauge control, whose
       named routine refers to entry 0 of that table. */
    version(4);
    exportsFn(exportsTable);
    registerClass(&counterClass);
    extend(&counterExtension);
    /* Read straight after the extension is registered, which is when the event record's slot can
       have been written. */
    changedEventSlot = counterEvents[0].eventSlot;
    method(&twiceMethod);
    method(&shoutMethod);
    control(&gaugeControl);
    gaugeDataOffset = gaugeControl.dataOffset;
    /* openSource answers its first argument moved ten bytes per unit of the second: (p, 3) gives p
       + 30. */
    source("PlugSource", openSource);
    dbEngine(engineTable);
    dbCursor(cursorTable);
}
