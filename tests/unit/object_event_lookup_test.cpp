// Event handler lookup by definition and hook lookup by number.
#include "object_fixture.h"

using namespace objtest;

namespace {

struct ObjectEventLookupTest : ObjectTest {};

// Control declares "Action"; Button, Special and Leaf derive from it in a line.
struct Hierarchy {
    ClassRecord* control = makeClass("Control");
    ClassRecord* button = makeClass("Button", control);
    ClassRecord* special = makeClass("Special", button);
    ClassRecord* leaf = makeClass("Leaf", special);
    // Action is declared on Control, the root of the chain.
    EventDefinition* action = rt::addEventDefinition(control, "Action");
};

TEST_F(ObjectEventLookupTest, HandlerNearestTheDeclaringClassWins) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> handlers;  // (class level 0..3, code number)
        bool specialRedeclares;
        int expected;  // code number, 0: none
    };
    // Handlers are searched from the class just below the declaring class down towards the
    // object's class, and the first one found wins; a class that redeclares the event stops the
    // search, but its own handler still counts.
    const Case cases[] = {
        {"no handler", {}, false, 0},
        {"handler in the object's class", {{3, 1}}, false, 1},
        {"superclass handler beats subclass handler", {{3, 1}, {1, 2}}, false, 2},
        {"declaring class's own handler is never used", {{0, 9}}, false, 0},
        {"declaring class's handler does not replace one below", {{0, 9}, {2, 3}}, false, 3},
        {"redeclaring class hides handlers below it", {{3, 1}}, true, 0},
        {"redeclaring class's own handler handles the inherited event", {{3, 1}, {2, 4}}, true, 4},
        {"handlers above the redeclaring class still count", {{3, 1}, {1, 5}}, true, 5},
    };
    for (const auto& c : cases) {
        // A fresh hierarchy for each case, because redeclarations and handlers stay on the
        // classes.
        Hierarchy h;
        ClassRecord* levels[] = {h.control, h.button, h.special, h.leaf};
        // The redeclaration differs only in case, and the cases expect it to hide the handlers
        // below it all the same.
        if (c.specialRedeclares) rt::addEventDefinition(h.special, "action");  // same name, other case
        // Registered under "ACTION" while declared as "Action", so matching handlers to events
        // ignores case.
        for (auto [level, n] : c.handlers) addHandler(levels[level], "ACTION", n);
        // A handler for another event on the object's own class must never be chosen.
        addHandler(h.leaf, "Other", 77);
        ObjectInstance* o = rt::newObject(h.leaf);
        EXPECT_EQ(rt::findEventHandler(o, h.action), c.expected ? code(c.expected) : nullptr) << c.what;
        rt::unlockObject(o);
    }
}

TEST_F(ObjectEventLookupTest, EventNotDeclaredInTheChainFindsNothing) {
    Hierarchy h;
    ClassRecord* stranger = makeClass("Stranger");
    // An event of the same name declared on an unrelated class is not in the object's chain, so it
    // finds nothing even though Leaf has an Action handler.
    EventDefinition* foreign = rt::addEventDefinition(stranger, "Action");
    addHandler(h.leaf, "Action", 1);
    ObjectInstance* o = rt::newObject(h.leaf);
    EXPECT_EQ(rt::findEventHandler(o, foreign), nullptr);
    EXPECT_EQ(rt::findEventHandler(o, h.action), code(1));
    EXPECT_EQ(rt::findEventHandler(o, "action"), code(1)) << "lookup by name uses the nearest definition";
    EXPECT_EQ(rt::findEventHandler(o, "Missing"), nullptr);
    EXPECT_EQ(rt::findEventHandler(nullptr, h.action), nullptr);
    rt::unlockObject(o);
}

TEST_F(ObjectEventLookupTest, HookLookupTakesTheNearestClassAndItsFirstHandler) {
    Hierarchy h;
    // Hook 7 is on Control and Special and hook 8 on Leaf; the class nearest the object that has
    // the hook wins, so Control's handler is not used.
    addHandler(h.control, "A", 1, 7);
    addHandler(h.special, "B", 2, 7);
    addHandler(h.special, "C", 3, 7);  // pushed in front: the first handler of Special now
    addHandler(h.leaf, "D", 4, 8);
    ObjectInstance* o = rt::newObject(h.leaf);
    // Special's handlers for hook 7 are B and C; C was added last and comes first, so it is
    // returned.
    EXPECT_EQ(RuntimeFindHookCode(o, 7), code(3));
    EXPECT_EQ(RuntimeFindHookCode(o, 8), code(4));
    EXPECT_EQ(RuntimeFindHookCode(o, 9), nullptr);
    EXPECT_EQ(RuntimeFindHookCode(nullptr, 7), nullptr);
    rt::unlockObject(o);
}

}  // namespace
