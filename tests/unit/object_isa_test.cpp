// Class tests and casts through superclasses and interfaces, virtual tables.
#include "object_fixture.h"

using namespace objtest;

namespace {

// Class table indices: Base 0, Derived 1, Other 2, the Shape interface 3, Impl 4, ImplSub 5, and 6
// is an empty entry.
struct ObjectClassTest : ObjectTest {
    ClassRecord* base = makeClass("Base");
    ClassRecord* derived = makeClass("Derived", base);
    ClassRecord* other = makeClass("Other");
    ClassRecord* iface = makeClass("Shape");
    ClassRecord* impl = makeClass("Impl");
    ClassRecord* implSub = makeClass("ImplSub", impl);

    void SetUp() override {
        iface->isInterface = 1;
        rt::addInterface(impl, iface);
        setClassTable({base, derived, other, iface, impl, implSub, nullptr});
    }
};

TEST_F(ObjectClassTest, IsaFollowsSuperclassesAndImplementedInterfaces) {
    // A member pointer lets the table name the fixture's classes before the fixture object exists.
    struct Case { ClassRecord* ObjectClassTest::*objectClass; int index; bool isa; };
    // Index 6 holds no class, and 99 and -1 lie outside the table; all three give false.
    const Case cases[] = {
        {&ObjectClassTest::derived, 0, true},   {&ObjectClassTest::derived, 1, true},
        {&ObjectClassTest::base, 1, false},     {&ObjectClassTest::derived, 2, false},
        {&ObjectClassTest::impl, 3, true},      {&ObjectClassTest::implSub, 3, true},
        {&ObjectClassTest::base, 3, false},     {&ObjectClassTest::derived, 6, false},
        {&ObjectClassTest::derived, 99, false}, {&ObjectClassTest::derived, -1, false},
    };
    for (const auto& c : cases) {
        ObjectInstance* o = rt::newObject(this->*c.objectClass);
        EXPECT_EQ(RuntimeObjectIsa(o, c.index), c.isa ? 1 : 0)
            << rt::strView((this->*c.objectClass)->name) << " isa index " << c.index;
        if (c.isa) RuntimeCheckCast(o, c.index);  // returns; a failing cast is covered with the unwinder
        rt::unlockObject(o);
    }
}

// Nil is an instance of no class, yet every cast of nil succeeds.
TEST_F(ObjectClassTest, NilIsNoInstanceButPassesEveryCast) {
    for (int index : {0, 3, 6}) {
        EXPECT_EQ(RuntimeObjectIsa(nullptr, index), 0);
        RuntimeCheckCast(nullptr, index);
    }
}

// Slots count from 0 up to vcount - 1; 3 and -1 give nil.
TEST_F(ObjectClassTest, VirtualTableEntriesByZeroBasedSlot) {
    void* table[] = {code(1), code(2), code(3)};
    derived->vtable = table;
    derived->vcount = 3;
    ObjectInstance* o = rt::newObject(derived);
    EXPECT_EQ(FindVTableCode(o, 0), code(1));
    EXPECT_EQ(FindVTableCode(o, 2), code(3));
    EXPECT_EQ(FindVTableCode(o, 3), nullptr);
    EXPECT_EQ(FindVTableCode(o, -1), nullptr);
    rt::unlockObject(o);
}

}  // namespace
