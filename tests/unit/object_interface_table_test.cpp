// Interface method numbering and the interface tables behind interface calls.
#include "object_fixture.h"

using namespace objtest;

namespace {

struct ObjectInterfaceTableTest : ObjectTest {};

// Adds a method named name whose routine is code(n), with the given parameter list if one is
// passed.
MethodNode* method(ClassRecord* cls, const char* name, int n, std::vector<ParameterRecord>* params = nullptr) {
    MethodTableEntry entry{};
    entry.name = name;
    entry.routine = code(n);
    if (params) {
        entry.parameters = params->data();
        entry.parameterCount = static_cast<int32_t>(params->size());
    }
    return rt::addMethod(cls, entry);
}

// Drawable's methods get interface slots 1 and 2 in the order they were added; Shape answers Draw
// with its own DRAW and Size with ShapeBase's size, matched without regard to case.
TEST_F(ObjectInterfaceTableTest, TablesTakeTheNearestMethodOfTheSameName) {
    ClassRecord* drawable = makeClass("Drawable");
    drawable->isInterface = 1;
    MethodNode* draw = method(drawable, "Draw", 0);
    MethodNode* size = method(drawable, "Size", 0);
    ClassRecord* base = makeClass("ShapeBase");
    MethodNode* baseDraw = method(base, "Draw", 1);
    baseDraw->entry.flags = kMethodOfInterface | 1;  // stale mark, must be cleared
    method(base, "size", 2);
    ClassRecord* shape = makeClass("Shape", base);
    method(shape, "DRAW", 3);
    rt::addInterface(shape, drawable);
    ClassRecord* subShape = makeClass("SubShape", shape);
    ClassRecord* plain = makeClass("Plain");
    // Class table indices: Drawable is 0, so RuntimeObjectIsa(o, 0) asks whether the object
    // implements Drawable.
    setClassTable({drawable, shape, subShape, plain});

    rt::buildInterfaceTables();
    EXPECT_EQ(draw->interfaceSlot, 1);
    EXPECT_EQ(size->interfaceSlot, 2);
    EXPECT_EQ(draw->entry.flags & kMethodOfInterface, kMethodOfInterface);
    // ShapeBase's Draw is no interface method, so it gets slot 0 and its interface mark is
    // cleared, leaving only the low flag bit.
    EXPECT_EQ(baseDraw->interfaceSlot, 0);
    EXPECT_EQ(baseDraw->entry.flags, 1u);

    struct Case { ClassRecord* cls; int slot; int expected; };
    // Slot 1 is Draw (3) and slot 2 is Size (2); slots 0 and 3 are out of range; SubShape inherits
    // Shape's table; Plain has none.
    const Case cases[] = {{shape, 1, 3}, {shape, 2, 2}, {shape, 3, 0}, {shape, 0, 0},
                          {subShape, 1, 3}, {plain, 1, 0}};
    for (const auto& c : cases) {
        ObjectInstance* o = rt::newObject(c.cls);
        EXPECT_EQ(FindInterfaceVTableCode(o, c.slot, 0), c.expected ? code(c.expected) : nullptr)
            << rt::strView(c.cls->name) << " slot " << c.slot;
        EXPECT_EQ(RuntimeObjectIsa(o, 0), c.cls == plain ? 0 : 1);
        rt::unlockObject(o);
    }
}

// Intrinsic parameter types match only through the same descriptor, even when two descriptors read
// alike; compound types match when their words are equal.
TEST_F(ObjectInterfaceTableTest, ParameterListsMustMatchInCountAndType) {
    static const TypeDescriptor integerType{kTypeKindIntrinsic, "Integer", nullptr, nullptr, nullptr, nullptr};
    static const TypeDescriptor otherIntrinsic{kTypeKindIntrinsic, "Integer", nullptr, nullptr, nullptr, nullptr};
    // Compound type words: A and A2 are equal word for word, while B differs in its last word.
    static const TypeWords arrayA{kTypeKindCompound, 5, 1};
    static const TypeWords arrayA2{kTypeKindCompound, 5, 1};
    static const TypeWords arrayB{kTypeKindCompound, 5, 2};
    struct Case { const char* what; std::vector<const void*> declared, implemented; bool matches; };
    const Case cases[] = {
        {"same descriptor", {&integerType}, {&integerType}, true},
        {"compound types with equal words", {&arrayA}, {&arrayA2}, true},
        {"compound types with other words", {&arrayA}, {&arrayB}, false},
        {"distinct intrinsic descriptors", {&integerType}, {&otherIntrinsic}, false},
        {"different counts", {&integerType}, {&integerType, &integerType}, false},
        {"no parameters", {}, {}, true},
    };
    for (const auto& c : cases) {
        std::vector<ParameterRecord> declared, implemented;
        for (const void* t : c.declared) declared.push_back({"p", t, {}});
        for (const void* t : c.implemented) implemented.push_back({"p", t, {}});
        ClassRecord* iface = makeClass("Sized");
        iface->isInterface = 1;
        method(iface, "Resize", 0, &declared);
        ClassRecord* cls = makeClass("Box");
        method(cls, "Resize", 7, &implemented);
        rt::addInterface(cls, iface);
        // Only the interface is in the class table, so Resize takes slot 1.
        setClassTable({iface});
        rt::buildInterfaceTables();
        ObjectInstance* o = rt::newObject(cls);
        // A mismatched parameter list leaves the slot without a routine.
        EXPECT_EQ(FindInterfaceVTableCode(o, 1, 0), c.matches ? code(7) : nullptr) << c.what;
        rt::unlockObject(o);
    }
}

}  // namespace
