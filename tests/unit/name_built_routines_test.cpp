// The routines that no subsystem describes beyond their names, families and
// classes: Application's NewDocument and OpenDocument raise the events of the
// same names, ObjectCursor reads through its "NextObject" event, a picture
// counts and indexes its one image, and the Mac services without a Windows
// counterpart (Gestalt, resource forks) answer as for a fact the system does
// not know.
#include <gtest/gtest.h>

#include <vector>

#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "library/object_cursor.h"
#include "object/class_record.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/string_value.h"
#include "runtime/runtime_state.h"
#include "ui/picture_image.h"
#include "ui/picture_object.h"

extern "C" {
// Declared with C linkage so the test calls these runtime routines by their exported names.
void ApplicationNewDocument(ObjectInstance* application);
void ApplicationOpenDocument(ObjectInstance* application, ObjectInstance* item);
ObjectInstance* appResourceForkGetter(ObjectInstance* application, int32_t parameter);
int32_t systemGestalt(ObjectInstance* system, StringValue* selector, int32_t* result);
int32_t pictureImageCountGetter(ObjectInstance* picture, int32_t parameter);
ObjectInstance* pictureIndexedImage(ObjectInstance* picture, int32_t index);
}

namespace {

// The comma expression in the static initializer runs the global lock and the built-in class
// set-up once per process, however many times the suite set-up runs.
struct NameBuiltRoutinesTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
        (void)ready;
    }
};

// Makes a class "Sub" that inherits from the named built-in class with the same instance size, and
// registers one handler with hook number 0 for each (event name, routine) pair; the routines are
// real functions because the routines under test call them.
ClassRecord* subclassWith(const char* base, std::vector<std::pair<const char*, void*>> handlers) {
    ClassRecord* cls = rt::newClassRecord("Sub", rt::builtInClass(base)->instanceSize);
    cls->superclass = rt::builtInClass(base);
    for (auto& [event, code] : handlers) {
        rt::Str name(event);
        rt::addEventHandler(cls, name.get(), code, 0);
    }
    return cls;
}

// Each handler call is recorded as (application, item); NewDocument has no item, so it records nil
// in second place.
std::vector<std::pair<ObjectInstance*, ObjectInstance*>> documentCalls;
void onNewDocument(ObjectInstance* app) { documentCalls.push_back({app, nullptr}); }
void onOpenDocument(ObjectInstance* app, ObjectInstance* item) { documentCalls.push_back({app, item}); }

TEST_F(NameBuiltRoutinesTest, ApplicationDocumentMethodsRaiseTheirEvents) {
    // The casts to void* erase the signatures, so each handler must take what the raising routine
    // passes: the application and, for OpenDocument, the folder item.
    ClassRecord* cls = subclassWith("Application", {{"NewDocument", reinterpret_cast<void*>(&onNewDocument)},
                                                    {"OpenDocument", reinterpret_cast<void*>(&onOpenDocument)}});
    rt::ObjRef app = rt::ObjRef::adopt(rt::newObject(cls));
    rt::ObjRef item = rt::ObjRef::adopt(rt::newFolderItem("C:\\doc.txt"));
    // The log is global, so it is cleared before counting calls.
    documentCalls.clear();
    ApplicationNewDocument(app.get());
    ApplicationOpenDocument(app.get(), item.get());
    ASSERT_EQ(documentCalls.size(), 2u);
    EXPECT_EQ(documentCalls[0], std::make_pair(app.get(), static_cast<ObjectInstance*>(nullptr)));
    EXPECT_EQ(documentCalls[1], std::make_pair(app.get(), item.get()));
    // Nil means the running application; without handlers nothing happens.
    rt::ObjRef running = rt::ObjRef::borrow(rt::applicationObject());
    rt::setApplicationObject(app.get());
    ApplicationNewDocument(nullptr);
    EXPECT_EQ(documentCalls.size(), 3u);
    rt::setApplicationObject(running.get());
    // A plain Application has no handlers, so OpenDocument on it leaves the count at three.
    rt::ObjRef plain = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("Application")));
    ApplicationOpenDocument(plain.get(), item.get());
    EXPECT_EQ(documentCalls.size(), 3u);
    // No resource fork exists for an application, so the getter answers nil.
    EXPECT_EQ(appResourceForkGetter(app.get(), 0), nullptr);
}

// State read by onNextObject: the objects to hand out, the index of the next one, and a count of
// handler calls.
std::vector<ObjectInstance*> cursorObjects;
size_t cursorNext = 0;
int cursorEvents = 0;
// Hands out cursorObjects in order, one per call, then nil once the list is used up.
ObjectInstance* onNextObject(ObjectInstance*) {
    ++cursorEvents;
    if (cursorNext >= cursorObjects.size()) return nullptr;
    ObjectInstance* o = cursorObjects[cursorNext++];
    rt::lockObject(o);  // a returned object carries the caller's reference
    return o;
}

TEST_F(NameBuiltRoutinesTest, ObjectCursorReadsThroughItsNextObjectEvent) {
    ClassRecord* cls = subclassWith("ObjectCursor", {{"NextObject", reinterpret_cast<void*>(&onNextObject)}});
    std::vector<rt::ObjRef> objects;
    // Each object starts with one reference, held by the objects vector.
    for (int i = 0; i < 3; ++i) objects.push_back(rt::ObjRef::adopt(rt::newObject(rt::builtInClass("Object"))));
    cursorObjects = {objects[0].get(), objects[1].get(), objects[2].get()};
    cursorNext = 0;
    cursorEvents = 0;
    {
        rt::ObjRef cursor = rt::ObjRef::adopt(rt::newObject(cls));
        // adopt takes over the reference that NextObject returns.
        rt::ObjRef first = rt::ObjRef::adopt(ObjectCursorNextObject(cursor.get()));
        EXPECT_EQ(first.get(), objects[0].get());
        // Looking ahead does not move NextObject's place.
        rt::ObjRef third = rt::ObjRef::adopt(ObjectCursorGetItem(cursor.get(), 3));
        EXPECT_EQ(third.get(), objects[2].get());
        // Items are numbered from 1: index 3 is objects[2], and 0 and 4, past the three objects,
        // give nil.
        EXPECT_EQ(ObjectCursorGetItem(cursor.get(), 0), nullptr);
        // The count reads the rest of the objects through the event and still does not move
        // NextObject, which next returns objects[1].
        EXPECT_EQ(objectCursorCountGetter(cursor.get(), 0), 3);
        EXPECT_EQ(ObjectCursorGetItem(cursor.get(), 4), nullptr);
        rt::ObjRef second = rt::ObjRef::adopt(ObjectCursorNextObject(cursor.get()));
        EXPECT_EQ(second.get(), objects[1].get());
        // The third object comes back with a reference of its own, dropped at once; after it the
        // cursor is exhausted.
        rt::unlockObject(ObjectCursorNextObject(cursor.get()));
        EXPECT_EQ(ObjectCursorNextObject(cursor.get()), nullptr);
        // Three references on objects[0]: the objects vector, first, and the one the cursor keeps
        // for what it read.
        EXPECT_EQ(objects[0].get()->refCount, 3);  // ours, first's, the cursor's
    }
    // The cursor let go of what it read.
    EXPECT_EQ(objects[0].get()->refCount, 1);
    // A cursor without a handler is empty.
    rt::ObjRef bare = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("ObjectCursor")));
    // Without a NextObject handler the cursor reads nothing, so its count is 0 and NextObject
    // gives nil.
    EXPECT_EQ(objectCursorCountGetter(bare.get(), 0), 0);
    EXPECT_EQ(ObjectCursorNextObject(bare.get()), nullptr);
}

TEST_F(NameBuiltRoutinesTest, APictureHasOneImageItselfAndNoneWithoutAnImage) {
    // A 2 by 2 image of depth 32 gives the picture its one image; the second picture has none.
    rt::ObjRef picture = rt::ObjRef::adopt(rt::newPictureObject(rt::DrawableImage::create(2, 2, 32)));
    rt::ObjRef empty = rt::ObjRef::adopt(rt::newPictureObject(nullptr));
    // Image count is 1 with an image and 0 for no image or a nil picture.
    EXPECT_EQ(pictureImageCountGetter(picture.get(), 0), 1);
    EXPECT_EQ(pictureImageCountGetter(empty.get(), 0), 0);
    EXPECT_EQ(pictureImageCountGetter(nullptr, 0), 0);
    // Image 0 is the picture itself, returned with an extra reference, so the picture's count goes
    // from 1 to 2.
    rt::ObjRef image0 = rt::ObjRef::adopt(pictureIndexedImage(picture.get(), 0));
    EXPECT_EQ(image0.get(), picture.get());
    EXPECT_EQ(picture.get()->refCount, 2);
    // Only index 0 exists, and a picture without an image has no image 0.
    EXPECT_EQ(pictureIndexedImage(picture.get(), 1), nullptr);
    EXPECT_EQ(pictureIndexedImage(picture.get(), -1), nullptr);
    EXPECT_EQ(pictureIndexedImage(empty.get(), 0), nullptr);
}

TEST_F(NameBuiltRoutinesTest, MacServicesWithoutAWindowsCounterpartAnswerNothing) {
    rt::Str selector("sysv");
    // The result starts nonzero so the test sees that Gestalt writes 0 into it.
    int32_t result = 1234;
    EXPECT_EQ(systemGestalt(nullptr, selector.get(), &result), 0);
    EXPECT_EQ(result, 0);
    // A nil selector and a nil result pointer still give 0.
    EXPECT_EQ(systemGestalt(nullptr, nullptr, nullptr), 0);
    rt::ObjRef item = rt::ObjRef::adopt(rt::newFolderItem("C:\\windows"));
    // Resource forks cannot be opened or created, so both routines give nil.
    EXPECT_EQ(FolderItemOpenResourceFork(item.get()), nullptr);
    EXPECT_EQ(FolderItemCreateResourceFork(item.get()), nullptr);
}

}  // namespace
