// Objects: the instance header, reference counting, creation and disposal,
// class tests, method and event lookup, and exceptions.
//
// Every instance starts with a 4-word header that the image's compiled code
// relies on; its own fields start at byte 16. All live instances are chained,
// newest first. Counts and the live list may be changed from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/class_record.h"

extern "C" {
struct ObjectInstance {
    int32_t refCount;  // 1 after creation
    ClassRecord* cls;
    ObjectInstance* previous;  // live list; nil for the first (newest)
    ObjectInstance* next;
};
static_assert(sizeof(ObjectInstance) == 16, "the image relies on a 16-byte header");
}

namespace rt {

// ---- creation and references ----
// A new instance of cls with count 1: constructors run root first.
ObjectInstance* newObject(ClassRecord* cls);
void lockObject(ObjectInstance* object);    // nil is ignored
void unlockObject(ObjectInstance* object);  // disposes at 0; nil is ignored
// Bytes an instance of cls occupies: the instance size rounded up to 4.
int32_t allocationSize(const ClassRecord* cls);
// The newest live instance; follow ->next for older ones (only while no other
// thread makes or disposes objects).
ObjectInstance* firstLiveObject();
int liveObjectCount();

// Slot assignment for object fields: drops the old reference, takes one on value.
void objectAssign(ObjectInstance** slot, ObjectInstance* value);

// RAII holder for internal use: owns one reference.
class ObjRef {
public:
    ObjRef() = default;
    static ObjRef adopt(ObjectInstance* o) { ObjRef r; r.object_ = o; return r; }
    static ObjRef borrow(ObjectInstance* o) { lockObject(o); return adopt(o); }
    ObjRef(const ObjRef& o) : object_(o.object_) { lockObject(object_); }
    ObjRef(ObjRef&& o) noexcept : object_(o.object_) { o.object_ = nullptr; }
    ObjRef& operator=(const ObjRef& o) { objectAssign(&object_, o.object_); return *this; }
    ObjRef& operator=(ObjRef&& o) noexcept {
        if (this != &o) { unlockObject(object_); object_ = o.object_; o.object_ = nullptr; }
        return *this;
    }
    ~ObjRef() { unlockObject(object_); }
    ObjectInstance* get() const { return object_; }
    ObjectInstance* release() { ObjectInstance* o = object_; object_ = nullptr; return o; }
private:
    ObjectInstance* object_ = nullptr;
};

// ---- class tests ----
// Whether cls is target or inherits from it (target an ordinary class), or
// whether cls or a superclass implements target (target an interface).
bool classIsa(const ClassRecord* cls, const ClassRecord* target);
// Nil is no instance of anything.
bool objectIsa(const ObjectInstance* object, const ClassRecord* target);

// ---- method lookup ----
// Virtual table entry (from 0), or null when out of range or nil.
void* virtualMethod(const ObjectInstance* object, int32_t slot);
// Code for method slot (from 1) of the interface, or null.
void* interfaceMethod(const ObjectInstance* object, int32_t slot, const ClassRecord* interfaceClass);
// Numbers interface methods and builds every class's interface tables.
// Returns false when an interface method has no matching method (the build
// stops there, later classes get no tables).
bool buildInterfaceTables();

// ---- event lookup ----
// The application's handler for the event definition, or null. The handler
// nearest to the declaring class wins; a class that declares an event of the
// same name hides the handlers below it.
void* findEventHandler(const ObjectInstance* object, const EventDefinition* event);
void* findEventHandlerInClass(const ClassRecord* cls, const EventDefinition* event);
// The same for the nearest event definition of that name in the object's class
// chain (null when none is declared).
void* findEventHandler(const ObjectInstance* object, std::string_view eventName);
// The event definition of that name declared nearest to cls, or null.
const EventDefinition* findEventDefinition(const ClassRecord* cls, std::string_view eventName);
// Hook lookup: the first handler with that number in the nearest class.
void* findHookCode(const ObjectInstance* object, int32_t hookNumber);

// ---- exceptions ----
enum class BuiltinException {
    Runtime,        // "RuntimeException"
    NilObject,      // "NilObjectException"
    IllegalCast,    // "IllegalCastException"
    StackOverflow,  // "stackOverflowException"
    TypeMismatch,   // "typeMismatchException"
    OutOfBounds,    // "OutOfBoundsException"
    End,            // "EndException"
};
constexpr int kBuiltinExceptionCount = 7;
const char* builtinExceptionName(BuiltinException which);
// The class registry hands its built-in exception classes over here. Until it
// does, a minimal record of the right name and superclass is made on first use.
void setBuiltinExceptionClass(BuiltinException which, ClassRecord* cls);
ClassRecord* builtinExceptionClass(BuiltinException which);

// Raises the exception: unwinds through the image's exception tables to a
// catching frame, or reports it and ends the process. Takes a new reference.
// Raising nil raises a NilObjectException instead.
[[noreturn]] void raiseException(ObjectInstance* exception);
// Creates a new instance of the built-in exception class and raises it; the
// creation reference goes to the catching frame.
[[noreturn]] void raiseBuiltinException(BuiltinException which);

}  // namespace rt

// ---- entry points ----
extern "C" {
void RuntimeLockObject(ObjectInstance* object);
void RuntimeUnlockObject(ObjectInstance* object);
void RuntimeNilObject();
ObjectInstance* RuntimeNewObject(int32_t classIndex);
void RuntimeRaiseException(ObjectInstance* exception);
void RuntimeReraiseException();
int32_t RuntimeObjectIsa(ObjectInstance* object, int32_t classIndex);
void* RuntimeFindHookCode(ObjectInstance* object, int32_t hookNumber);
ObjectInstance* objGetter(ObjectInstance* object, int32_t offset);
void objSetter(ObjectInstance* object, int32_t offset, ObjectInstance* value);
void RuntimeCheckCast(ObjectInstance* object, int32_t classIndex);
void* FindVTableCode(ObjectInstance* object, int32_t slot);
void* FindInterfaceVTableCode(ObjectInstance* object, int32_t slot, int32_t interfaceIndex);
}
