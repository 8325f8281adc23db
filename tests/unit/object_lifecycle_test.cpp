// Creation, disposal, reference counts and the live list.
#include <windows.h>

#include <fstream>
#include <sstream>

#include "runtime/message_box.h"
#include "object_fixture.h"

using namespace objtest;

extern "C" void debugDumpObjects(StringValue* path);

namespace {

std::vector<std::string> hookLog;

// Appends " (count!)" if the object does not hold exactly one reference while being constructed.
void logConstructor(ObjectInstance* o, ClassRecord* cls) {
    hookLog.push_back("new " + std::string(rt::strView(cls->name)) + (o->refCount == 1 ? "" : " (count!)"));
}
void logDestructor(ObjectInstance* o, ClassRecord* cls) {
    hookLog.push_back("dispose " + std::string(rt::strView(cls->name)));
}

std::vector<std::string> readReportLines(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(all, line, '\r')) lines.push_back(line);
    return lines;
}

struct ObjectLifecycleTest : ObjectTest {};

// Middle has no hooks, so the log shows only Root's and Leaf's: constructors from the root down,
// destructors from the leaf up.
TEST_F(ObjectLifecycleTest, ConstructorsRunRootFirstAndDestructorsLeafFirst) {
    ClassRecord* root = makeClass("Root", nullptr, 20);
    ClassRecord* middle = makeClass("Middle", root, 28);  // no hooks of its own
    ClassRecord* leaf = makeClass("Leaf", middle, 40);
    for (ClassRecord* c : {root, leaf}) {
        c->constructor = logConstructor;
        c->destructor = logDestructor;
    }
    hookLog.clear();
    ObjectInstance* o = rt::newObject(leaf);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"new Root", "new Leaf"}));
    EXPECT_EQ(o->refCount, 1);
    EXPECT_EQ(o->cls, leaf);
    // Bytes 16 to 39, up to Leaf's instance size of 40, must start out zero.
    const auto* fields = reinterpret_cast<const uint8_t*>(o) + 16;
    for (int i = 0; i < 24; ++i) ASSERT_EQ(fields[i], 0) << "byte " << 16 + i;

    hookLog.clear();
    // A lock and unlock pair leaves the count at 1, so the object must survive; the next unlock
    // disposes it.
    RuntimeLockObject(o);
    RuntimeUnlockObject(o);
    EXPECT_TRUE(hookLog.empty()) << "disposed while still referenced";
    RuntimeUnlockObject(o);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"dispose Leaf", "dispose Root"}));
    // Locking and unlocking nil must do nothing.
    RuntimeLockObject(nullptr);
    RuntimeUnlockObject(nullptr);
}

TEST_F(ObjectLifecycleTest, InstancesOccupyTheInstanceSizeRoundedUpToFourBytes) {
    struct Case { int declared, occupied; };
    // Sizes round up to a multiple of four, as 26 to 28 and 17 to 20, with 24 as the least, so 0
    // takes 24 bytes.
    const Case cases[] = {{26, 28}, {24, 24}, {0, 24}, {17, 20}, {252, 252}, {300, 300}};
    for (const auto& c : cases) {
        ClassRecord* cls = makeClass("Sized", nullptr, c.declared);
        EXPECT_EQ(rt::allocationSize(cls), c.occupied) << c.declared;
        int64_t before = rt::memBytesInUse();
        ObjectInstance* o = rt::newObject(cls);
        // Growth in bytes in use is checked only for small blocks; the count must return to its
        // old value after freeing for every size.
        if (c.occupied <= rt::kLargestSmallBlock) {
            EXPECT_EQ(rt::memBytesInUse() - before, c.occupied) << c.declared;
        }
        rt::unlockObject(o);
        EXPECT_EQ(rt::memBytesInUse(), before) << c.declared;
    }
}

// New objects go to the head of a doubly linked live list, and removing one links its neighbours
// together.
TEST_F(ObjectLifecycleTest, LiveListIsNewestFirstAndStaysLinkedWhenTheMiddleGoes) {
    ClassRecord* cls = makeClass("Listed");
    int countBefore = rt::liveObjectCount();
    ObjectInstance* a = rt::newObject(cls);
    ObjectInstance* b = rt::newObject(cls);
    ObjectInstance* c = rt::newObject(cls);
    EXPECT_EQ(rt::firstLiveObject(), c);
    EXPECT_EQ(c->previous, nullptr);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(rt::liveObjectCount(), countBefore + 3);

    rt::unlockObject(b);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->previous, c);
    rt::unlockObject(c);
    EXPECT_EQ(rt::firstLiveObject(), a);
    EXPECT_EQ(a->previous, nullptr);
    rt::unlockObject(a);
    EXPECT_EQ(rt::liveObjectCount(), countBefore);
}

// After the count line, the report has one line per live object, newest first: the anonymous class
// shows as unnamed, and the unnamed subclass takes its superclass's name.
TEST_F(ObjectLifecycleTest, ObjectReportNamesTheNearestNamedClass) {
    ClassRecord* named = makeClass("Widget");
    ClassRecord* unnamedSub = makeClass(nullptr, named);
    ClassRecord* anonymous = makeClass(nullptr);
    std::vector<ObjectInstance*> objects = {rt::newObject(named), rt::newObject(unnamedSub), rt::newObject(anonymous)};
    const char* path = "object_report_test.txt";
    rt::Str pathValue(path);
    debugDumpObjects(pathValue.get());
    std::vector<std::string> lines = readReportLines(path);
    // The first line is not checked.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], std::to_string(rt::liveObjectCount()) + " objects");
    EXPECT_EQ(lines[2], "<Unnamed object class>");
    EXPECT_EQ(lines[3], "Widget");
    EXPECT_EQ(lines[4], "Widget");
    for (ObjectInstance* o : objects) rt::unlockObject(o);
    DeleteFileA(path);
}

// objSetter takes a reference on the new value and drops the old one, objGetter hands its caller a
// reference, and setting nil drops the stored one.
TEST_F(ObjectLifecycleTest, ObjectFieldAccessorsKeepCountsBalanced) {
    ClassRecord* holderClass = makeClass("Holder", nullptr, 24);
    ClassRecord* valueClass = makeClass("Value");
    ObjectInstance* holder = rt::newObject(holderClass);
    ObjectInstance* value = rt::newObject(valueClass);
    const int offset = 16;

    objSetter(holder, offset, value);
    EXPECT_EQ(value->refCount, 2);
    objSetter(holder, offset, value);  // same value again must not dispose it on the way
    EXPECT_EQ(value->refCount, 2);
    ObjectInstance* got = objGetter(holder, offset);
    EXPECT_EQ(got, value);
    EXPECT_EQ(value->refCount, 3);
    rt::unlockObject(got);
    objSetter(holder, offset, nullptr);
    EXPECT_EQ(value->refCount, 1);
    EXPECT_EQ(objGetter(holder, offset), nullptr);
    rt::unlockObject(value);
    rt::unlockObject(holder);
}

}  // namespace
