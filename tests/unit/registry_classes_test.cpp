// The built-in classes as the registry builds them: dictionary entries,
// hierarchy and sizes, aliases, members in table order, routines bound by name,
// implemented interfaces and declared events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/entry_table.h"
#include "object/builtin_routines.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/type_descriptors.h"

namespace {

// The global lock is set up once per process through the function-local static.
// buildBuiltInClasses runs at the start of each suite that uses this fixture.
struct RegistryClassesTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), true);
        (void)ready;
        rt::buildBuiltInClasses();
    }
};

// Returns the built-in class of that name. When it is missing, a non-fatal failure naming the
// class is recorded and the null is still returned to the caller.
ClassRecord* cls(const char* name) {
    ClassRecord* c = rt::builtInClass(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Walks only this class's own property list, matching with rt::nameEqual. Superclass members are
// not searched, so an inherited name yields null here.
const PropertyNode* property(const ClassRecord* c, const char* name) {
    for (const PropertyNode* p = c->properties.first; p; p = p->next)
        if (rt::nameEqual(p->name, name)) return p;
    return nullptr;
}

// Does the same walk over the class's own method list. Callers that need inherited methods climb
// the superclass chain themselves, as the interface check below does.
const MethodNode* method(const ClassRecord* c, const char* name) {
    for (const MethodNode* m = c->methods.first; m; m = m->next)
        if (rt::nameEqual(m->name, name)) return m;
    return nullptr;
}

// Collects the names of any node list in link order, so a test can compare a whole list, order
// included, against one vector.
template <typename Node>
std::vector<std::string> names(const NodeList<Node>& list) {
    std::vector<std::string> out;
    for (const Node* n = list.first; n; n = n->next) out.emplace_back(rt::strView(n->name));
    return out;
}

// What a routine name is bound to: the entry point's slot routine, the
// internal routine, or a stand-in reporting that very name.
void* expectedRoutine(const char* name) {
    // The entry table is tried first. Only when findEntrySlot returns a negative slot is the name
    // looked up among the internal routines.
    int slot = rt::findEntrySlot(name);
    if (slot >= 0) return rt::kEntryTable[slot].routine;
    return rt::findInternalRoutine(name);
}

// A hit must be the very record builtInClass returns and must keep its canonical spelling,
// whatever the case of the lookup. The null cases are hidden classes, which have no dictionary
// key, an alias, and an unknown name.
TEST_F(RegistryClassesTest, DictionaryFindsNamedClassesInAnyCaseAndNeverInternalOnes) {
    struct Case { const char* lookup; const char* expected; };
    const Case cases[] = {
        {"window", "Window"},          {"WINDOW", "Window"},
        {"pushbutton", "PushButton"},  {"nilobjectexception", "NilObjectException"},
        {"StringProvider", "StringProvider"}, {"listBinder", "listBinder"},
        {"DatabaseQuery", "DatabaseQuery"},   {"ObjectCursor", "ObjectCursor"},
        {"Sys$Keyboard", nullptr},     {"Sys$CheckBoxAction", nullptr},
        {"listSelectionProvider", nullptr}, {"listColumnValueProvider", nullptr},
        {"sys$popupRowTag", nullptr},  {"MoviePlayerAction", nullptr},
        {"VYApplication", nullptr},    // aliases are not dictionary keys
        {"NoSuchClass", nullptr},
    };
    for (const auto& c : cases) {
        ClassRecord* found = rt::findClassByName(c.lookup);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << c.lookup;
        } else {
            ASSERT_NE(found, nullptr) << c.lookup;
            EXPECT_EQ(found, rt::builtInClass(c.expected)) << c.lookup;
            EXPECT_EQ(rt::strView(found->name), c.expected);
        }
    }
    // Hidden classes are still built, under their names.
    EXPECT_EQ(rt::strView(cls("Sys$Keyboard")->name), "Sys$Keyboard");
}

// Each class is checked for its record header, instance size, built-in flag and interface flag.
// Then the names up its superclass chain are collected, from the direct parent upward and
// excluding the class itself. For example, PushButton yields RectControl then Control, while
// Application yields an empty chain.
TEST_F(RegistryClassesTest, SizesAndSuperclassChains) {
    struct Case { const char* name; int size; std::vector<std::string> ancestors; bool isInterface; };
    const Case cases[] = {
        {"Application", 28, {}, false},
        {"QuitMenuItem", 72, {"MenuItem"}, false},
        {"TextInputStream", 1060, {}, false},
        {"NilObjectException", 24, {"RuntimeException"}, false},
        {"EndException", 24, {"RuntimeException"}, false},
        {"Applet", 112, {"Window"}, false},
        {"RectControl", 88, {"Control"}, false},
        {"PushButton", 116, {"RectControl", "Control"}, false},
        {"Listbox", 332, {"RectControl", "Control"}, false},
        {"Line", 112, {"Control"}, false},
        {"NotePlayer", 100, {"Control"}, false},
        {"MoviePlayer", 108, {"RectControl", "Control"}, false},
        {"DatabaseCursor", 48, {}, false},
        {"listDataNotificationReceiver", 24, {}, true},
        {"stringBinder", 32, {}, false},
    };
    for (const auto& c : cases) {
        const ClassRecord* k = cls(c.name);
        EXPECT_EQ(k->header, kClassRecordHeader) << c.name;
        EXPECT_EQ(k->instanceSize, c.size) << c.name;
        EXPECT_EQ(k->builtIn, 1) << c.name;
        EXPECT_EQ(k->isInterface != 0, c.isInterface) << c.name;
        std::vector<std::string> chain;
        for (const ClassRecord* s = k->superclass; s; s = s->superclass) chain.emplace_back(rt::strView(s->name));
        EXPECT_EQ(chain, c.ancestors) << c.name;
    }
}

// Five cases carry a non-empty alias; the last two check classes that have none.
TEST_F(RegistryClassesTest, FiveClassesCarryAnAlias) {
    struct Case { const char* name; const char* alias; };
    const Case cases[] = {
        {"Application", "VYApplication"},
        {"Date", "java/util/Date"},
        {"NilObjectException", "java/lang/NullPointerException"},
        {"OutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
        {"RuntimeException", "java/lang/RuntimeException"},
        {"Window", ""},
        {"IllegalCastException", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::strView(cls(c.name)->alias), c.alias) << c.name;
}

// Own members come out in the order of the class's table. QuitMenuItem, a MenuItem subclass, has
// an empty property list, so inherited properties are not copied into a subclass.
TEST_F(RegistryClassesTest, MembersKeepTableOrder) {
    EXPECT_EQ(names(cls("MenuItem")->properties),
              (std::vector<std::string>{"Name", "Index", "Tag", "BalloonHelp", "DisabledBalloonHelp", "Text", "Checked",
                                        "Enabled", "Visible", "CommandKey"}));
    EXPECT_EQ(names(cls("MenuItem")->methods), (std::vector<std::string>{"Enable", "Close"}));
    EXPECT_EQ(names(cls("Collection")->methods), (std::vector<std::string>{"Item", "Add", "Remove"}));
    EXPECT_EQ(names(cls("RectControl")->properties),
              (std::vector<std::string>{"Visible", "Left", "Top", "Width", "Height", "Enabled", "LockLeft", "LockTop",
                                        "LockRight", "LockBottom"}));
    EXPECT_TRUE(cls("QuitMenuItem")->properties.empty());
}

// The parameter is what the routine receives besides the instance. The field getters get a byte
// offset: Name 24, Index 40, Enabled 60. The window, date and printer getters get a selector such
// as 3, 6 or 9. A null setter marks a read-only property.
TEST_F(RegistryClassesTest, PropertiesAreBoundToTheRoutinesTheyName) {
    struct Case { const char* cls; const char* prop; const char* getter; const char* setter; int param; };
    const Case cases[] = {
        {"MenuItem", "Name", "stringGetter", "stringSetter", 24},
        {"MenuItem", "Tag", "stringGetter", "stringSetter", 44},
        {"MenuItem", "Index", "intFieldGetter", "intFieldSetter", 40},
        {"MenuItem", "Enabled", "byteFieldGetter", "byteFieldSetter", 60},
        {"MenuItem", "Text", "menuItemTextGetter", "menuItemTextSetter", 0},
        {"Window", "Title", "windowTitleGetter", "windowTitleSetter", 0},
        {"Window", "Height", "windowPosGetter", "windowPosSetter", 3},
        {"RectControl", "Left", "ctlPosGetter", "ctlPosSetter", 0},
        {"Date", "DayOfWeek", "dateFieldGetter", nullptr, 6},
        {"Date", "LongTime", "dateStringGetter", nullptr, 4},
        {"PrinterSetup", "PageHeight", "printerSetupInfoGetter", nullptr, 9},
        {"Application", "MouseCursor", "objGetter", "appMouseCursorSetter", 24},
        {"Serial", "Parity", "shortFieldGetter", "shortFieldSetter", 30},
        {"DatabaseCursorField", "StringValue", "cursorFieldStringValueGetter", "cursorFieldStringValueSetter", 0},
    };
    for (const auto& c : cases) {
        const PropertyNode* p = property(cls(c.cls), c.prop);
        ASSERT_NE(p, nullptr) << c.cls << "." << c.prop;
        EXPECT_EQ(p->getter, expectedRoutine(c.getter)) << c.cls << "." << c.prop;
        // This is checked separately because expectedRoutine could also return null, and two nulls
        // would pass the comparison above.
        EXPECT_NE(p->getter, nullptr) << c.cls << "." << c.prop;
        if (c.setter) EXPECT_EQ(p->setter, expectedRoutine(c.setter)) << c.cls << "." << c.prop;
        else EXPECT_EQ(p->setter, nullptr) << c.cls << "." << c.prop;
        EXPECT_EQ(p->parameter, c.param) << c.cls << "." << c.prop;
    }
}

TEST_F(RegistryClassesTest, RoutinesOutsideTheEntryTableAreFoundInTheLayersTables) {
    struct Case { const char* cls; const char* member; bool isMethod; const char* routine; };
    const Case cases[] = {
        {"FolderItem", "OpenResourceFork", true, "FolderItemOpenResourceFork"},
        {"ObjectCursor", "NextObject", true, "ObjectCursorNextObject"},
        {"listColumnValueProvider", "getString", true, "listColumnValueProviderGetString"},
        {"CheckBox", "State", false, "checkBoxStateGetter"},
    };
    for (const auto& c : cases) {
        const ClassRecord* k = cls(c.cls);
        void* routine = c.isMethod ? method(k, c.member)->code() : property(k, c.member)->getter;
        ASSERT_NE(routine, nullptr) << c.member;
        EXPECT_EQ(routine, rt::findInternalRoutine(c.routine)) << c.routine;
        EXPECT_EQ(rt::unavailableRoutineName(routine), nullptr) << c.routine;
    }
    // Names nothing implements get one stand-in each, naming them.
    EXPECT_EQ(rt::unavailableRoutine("x1"), rt::unavailableRoutine("X1"));
    EXPECT_NE(rt::unavailableRoutine("x1"), rt::unavailableRoutine("x2"));
    EXPECT_STREQ(rt::unavailableRoutineName(rt::unavailableRoutine("x2")), "x2");
    EXPECT_EQ(rt::unavailableRoutineName(property(cls("MenuItem"), "Index")->getter), nullptr);
}

// An accessor method keeps its read routine in entry.routine and its write routine in
// entry.secondRoutine. Its parameter list describes the arguments besides the value, here a single
// integer Offset.
TEST_F(RegistryClassesTest, AccessorMethodsCarryTheirWriteRoutineAndParameters) {
    const MethodNode* longMethod = method(cls("MemoryBlock"), "Long");
    ASSERT_NE(longMethod, nullptr);
    EXPECT_EQ(longMethod->entry.routine, expectedRoutine("memoryGetLong"));
    EXPECT_EQ(longMethod->entry.secondRoutine, expectedRoutine("memorySetLong"));
    ASSERT_EQ(longMethod->entry.parameterCount, 1);
    EXPECT_STREQ(longMethod->entry.parameters[0].name, "Offset");
    EXPECT_EQ(longMethod->entry.parameters[0].type, &rt::kIntegerType);

    const MethodNode* ushort = method(cls("MemoryBlock"), "UShort");
    // UShort has no write routine, so it can only be read.
    EXPECT_EQ(ushort->entry.secondRoutine, nullptr);

    const MethodNode* copy = method(cls("FolderItem"), "CopyFileTo");
    ASSERT_EQ(copy->entry.parameterCount, 1);
    // A parameter type may be a class record as well as an intrinsic descriptor such as
    // kIntegerType.
    EXPECT_EQ(copy->entry.parameters[0].type, rt::folderItemClass());
}

// Walks every class in the dictionary's insertion order and requires each property type and each
// method parameter type to be non-null. Hidden classes have no dictionary entry and so are not
// visited here.
TEST_F(RegistryClassesTest, EveryMemberTypeResolves) {
    for (const rt::DictionaryEntry* e = rt::classDictionary().firstInOrder(); e; e = e->nextInOrder) {
        const auto* k = static_cast<const ClassRecord*>(e->value);
        for (const PropertyNode* p = k->properties.first; p; p = p->next)
            EXPECT_NE(p->type, nullptr) << rt::strView(k->name) << "." << rt::strView(p->name);
        for (const MethodNode* m = k->methods.first; m; m = m->next)
            for (int i = 0; i < m->entry.parameterCount; ++i)
                EXPECT_NE(m->entry.parameters[i].type, nullptr) << rt::strView(k->name) << "." << rt::strView(m->name);
    }
}

// Every built-in implementation of an interface must match it by name, count
// and parameter types, or the interface tables stop being built.
TEST_F(RegistryClassesTest, ImplementationsMatchTheirInterfaces) {
    const char* implementers[] = {"PushButton", "CheckBox", "Sys$CheckBoxAction", "RadioButton", "Listbox",
                                  "listSelectionProvider", "listColumnValueProvider", "EditField", "sys$popupRowTag",
                                  "PopupMenu", "MoviePlayerAction", "MoviePlayer", "DatabaseQuery",
                                  "DatabaseCursorField", "DatabaseRecord", "ScrollableCursor", "enablingBinder",
                                  "actionBinder", "stringBinder", "listBinder", "Sys$ListboxAction",
                                  "Sys$RadioButtonAction"};
    for (const char* name : implementers) {
        const ClassRecord* k = cls(name);
        ASSERT_FALSE(k->interfaces.empty()) << name;
        for (const InterfaceEntry* i = k->interfaces.first; i; i = i->next) {
            ASSERT_NE(i->interfaceClass, nullptr) << name;
            EXPECT_TRUE(i->interfaceClass->isInterface) << name;
            for (const MethodNode* im = i->interfaceClass->methods.first; im; im = im->next) {
                const MethodNode* m = nullptr;
                // An implementation may be inherited. Each interface method is therefore looked up
                // in the class and then up its superclass chain, stopping at the first match.
                for (const ClassRecord* c = k; c && !m; c = c->superclass) m = method(c, rt::strCView(im->name));
                ASSERT_NE(m, nullptr) << name << " lacks " << rt::strView(im->name);
                // Counts must match before the per-parameter loop, which indexes both parameter
                // lists with the same p.
                ASSERT_EQ(m->entry.parameterCount, im->entry.parameterCount) << name << "." << rt::strView(im->name);
                for (int p = 0; p < m->entry.parameterCount; ++p)
                    EXPECT_EQ(m->entry.parameters[p].type, im->entry.parameters[p].type)
                        << name << "." << rt::strView(im->name);
            }
        }
    }
}

// The expected list is the order in which CheckBox's interfaces are linked. classIsa answers for
// interfaces as well as superclasses: CheckBox is a BooleanProvider, while PushButton implements
// actionSource but not BooleanProvider.
TEST_F(RegistryClassesTest, InterfacesArePushedInFrontInDeclarationOrder) {
    std::vector<std::string> listed;
    for (const InterfaceEntry* i = cls("CheckBox")->interfaces.first; i; i = i->next)
        listed.emplace_back(rt::strView(i->interfaceClass->name));
    EXPECT_EQ(listed, (std::vector<std::string>{"bindingPartInterface", "dataNotifier", "BooleanProvider"}));
    EXPECT_TRUE(rt::classIsa(cls("CheckBox"), cls("BooleanProvider")));
    EXPECT_TRUE(rt::classIsa(cls("PushButton"), cls("actionSource")));
    EXPECT_FALSE(rt::classIsa(cls("PushButton"), cls("BooleanProvider")));
}

// Only events a class declares itself appear in its list. Applet has none although its superclass
// Window declares many, and PushButton lists Action but not Open.
TEST_F(RegistryClassesTest, EventsAreDeclaredInTableOrderAndNamedByTheirNodes) {
    struct Case { const char* cls; std::vector<std::string> events; };
    const Case cases[] = {
        {"Application", {"Open", "Close", "EnableMenuItems", "NewDocument", "OpenDocument", "HandleAppleEvent",
                         "Activate", "Deactivate"}},
        {"Control", {"CreatePane", "Open", "Close", "DropObject"}},
        {"RectControl", {"MouseMove", "MouseEnter", "MouseExit"}},
        {"Timer", {"Action"}},
        {"MoviePlayer", {"Play", "Stop", "ControllerSizeChanged"}},
        {"Socket", {"Connected", "DataAvailable", "Error", "SendComplete"}},
        {"PushButton", {"Action"}},
        {"Window", {"Open", "Close", "CancelClose", "KeyDown", "MouseMove", "MouseEnter", "MouseExit", "Paint",
                    "MouseDown", "MouseDrag", "MouseUp", "EnableMenuItems", "Resized", "Moved", "DropObject",
                    "Activate", "Deactivate"}},
        {"Applet", {}},
        {"Graphics", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(cls(c.cls)->eventDefinitions), c.events) << c.cls;

    // The application's Open and Close events are the first two definitions in its list.
    // builtInEvent matches class and event names in any letter case.
    const ClassRecord* app = rt::applicationClass();
    EXPECT_EQ(rt::applicationOpenEvent(), app->eventDefinitions.first);
    EXPECT_EQ(rt::applicationCloseEvent(), app->eventDefinitions.first->next);
    EXPECT_EQ(rt::builtInEvent("timer", "action"), rt::timerClass()->eventDefinitions.first);
    EXPECT_EQ(rt::builtInEvent("PushButton", "Open"), nullptr);  // inherited, not declared there

    // Parameters and result type are kept as declaration text and are compared as whole strings.
    struct Declaration { const char* cls; const char* event; const char* params; const char* result; };
    const Declaration declarations[] = {
        {"Application", "HandleAppleEvent", "event As AppleEvent, eventClass As String, eventID As String", "Boolean"},
        {"Listbox", "DragRow", "drag As DragItem, row As Integer", "Boolean"},
        {"Window", "CancelClose", "", "Boolean"},
        {"Canvas", "Paint", "g As Graphics", ""},
        {"ObjectCursor", "PropertyName", "", "String"},
    };
    for (const auto& d : declarations) {
        const EventDefinition* e = rt::builtInEvent(d.cls, d.event);
        ASSERT_NE(e, nullptr) << d.cls << "." << d.event;
        EXPECT_EQ(rt::strView(e->parameters), d.params) << d.cls << "." << d.event;
        EXPECT_EQ(rt::strView(e->resultType), d.result) << d.cls << "." << d.event;
    }
}

// The accessors that other code uses must return the same records that the dictionary and
// builtInClass return.
TEST_F(RegistryClassesTest, ClassesOtherCodeCreatesAreReachable) {
    EXPECT_EQ(rt::builtinExceptionClass(rt::BuiltinException::NilObject), cls("NilObjectException"));
    EXPECT_EQ(rt::builtinExceptionClass(rt::BuiltinException::End), cls("EndException"));
    EXPECT_EQ(rt::windowClass(), rt::findClassByName("Window"));
    EXPECT_EQ(rt::mouseCursorClass(), rt::findClassByName("MouseCursor"));

    // Kinds 6 to 8 each yield a distinct nameless 24-byte class with no members; each new one is
    // compared against all earlier ones. The kinds just outside that range, 5 and 9, yield null.
    std::vector<ClassRecord*> items;
    for (int kind = 6; kind <= 8; ++kind) {
        ClassRecord* k = rt::projectItemClass(kind);
        ASSERT_NE(k, nullptr) << kind;
        EXPECT_EQ(k->name, nullptr);
        EXPECT_EQ(k->instanceSize, 24);
        EXPECT_TRUE(k->properties.empty() && k->methods.empty());
        for (ClassRecord* other : items) EXPECT_NE(k, other);
        items.push_back(k);
    }
    EXPECT_EQ(rt::projectItemClass(5), nullptr);
    EXPECT_EQ(rt::projectItemClass(9), nullptr);
}

TEST_F(RegistryClassesTest, GenericPropertiesReadAndWriteTheInstance) {
    // The setters and getters are called through the property nodes, cast to their signatures,
    // with each node's own parameter. The instance is released with unlockObject at the end.
    ObjectInstance* item = rt::newObject(rt::builtInClass("MenuItem"));
    const ClassRecord* k = item->cls;
    using Get = int32_t (*)(void*, int32_t);
    using Set = void (*)(void*, int32_t, int32_t);
    using GetString = StringValue* (*)(void*, int32_t);
    using SetString = void (*)(void*, int32_t, StringValue*);

    const PropertyNode* name = property(k, "Name");
    rt::Str text("File");
    reinterpret_cast<SetString>(name->setter)(item, name->parameter, text.get());
    // The getter hands back a string reference, which the Str adopts so that it is dropped at
    // scope exit.
    rt::Str back = rt::Str::adopt(reinterpret_cast<GetString>(name->getter)(item, name->parameter));
    EXPECT_EQ(back.view(), "File");

    // A byte field keeps the low byte and reads back sign-extended.
    const PropertyNode* enabled = property(k, "Enabled");
    // Storing 0x1FF through the byte field at offset 60 keeps 0xFF, which reads back as a signed
    // byte, -1. Byte 61 stays 0, so nothing past one byte is written.
    reinterpret_cast<Set>(enabled->setter)(item, enabled->parameter, 0x1FF);
    EXPECT_EQ(reinterpret_cast<Get>(enabled->getter)(item, enabled->parameter), -1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(item)[60], 0xFF);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(item)[61], 0);

    const PropertyNode* index = property(k, "Index");
    // Index is a full 32-bit field at offset 40, so a negative value round-trips unchanged.
    reinterpret_cast<Set>(index->setter)(item, index->parameter, -5);
    EXPECT_EQ(reinterpret_cast<Get>(index->getter)(item, index->parameter), -5);
    rt::unlockObject(item);
}

}  // namespace
