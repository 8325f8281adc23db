// Entry points of the object runtime: thin wrappers over object.h.
#include "object/class_table.h"
#include "object/exception_unwinder.h"
#include "object/object.h"

using rt::BuiltinException;

extern "C" {

void RuntimeLockObject(ObjectInstance* object) { rt::lockObject(object); }

void RuntimeUnlockObject(ObjectInstance* object) { rt::unlockObject(object); }

void RuntimeNilObject() { rt::raiseBuiltinException(BuiltinException::NilObject); }

ObjectInstance* RuntimeNewObject(int32_t classIndex) {
    ClassRecord* cls = rt::classAt(classIndex);
    // An empty class-table entry has nothing to instantiate: the image gets nil,
    // which its next use reports as a NilObjectException.
    return cls ? rt::newObject(cls) : nullptr;
}

// Nil is caught here so raiseException is never handed null; raiseBuiltinException does not
// return, so the second call runs only for a real exception.
void RuntimeRaiseException(ObjectInstance* exception) {
    if (!exception) rt::raiseBuiltinException(BuiltinException::NilObject);
    rt::raiseException(exception);
}

void RuntimeReraiseException() {}

// The image expects an integer 1 or 0; a nil object gives 0, since nil is no instance of anything.
int32_t RuntimeObjectIsa(ObjectInstance* object, int32_t classIndex) {
    return rt::objectIsa(object, rt::classAt(classIndex)) ? 1 : 0;
}

void* RuntimeFindHookCode(ObjectInstance* object, int32_t hookNumber) { return rt::findHookCode(object, hookNumber); }

// Reads the field at a byte offset from the header start and returns it with a new reference the
// caller must drop; a nil field comes back as nil.
ObjectInstance* objGetter(ObjectInstance* object, int32_t offset) {
    if (!object) rt::raiseBuiltinException(BuiltinException::NilObject);
    ObjectInstance* value = *reinterpret_cast<ObjectInstance**>(reinterpret_cast<uint8_t*>(object) + offset);
    rt::lockObject(value);
    return value;
}

// The new value is locked before the old is unlocked, so storing the object already in the slot at
// count 1 cannot dispose it first.
void objSetter(ObjectInstance* object, int32_t offset, ObjectInstance* value) {
    if (!object) rt::raiseBuiltinException(BuiltinException::NilObject);
    auto** slot = reinterpret_cast<ObjectInstance**>(reinterpret_cast<uint8_t*>(object) + offset);
    ObjectInstance* old = *slot;
    rt::lockObject(value);
    *slot = value;
    rt::unlockObject(old);
}

// Nil passes every cast; only a non-nil object of another class raises.
void RuntimeCheckCast(ObjectInstance* object, int32_t classIndex) {
    if (object && !rt::objectIsa(object, rt::classAt(classIndex)))
        rt::raiseBuiltinException(BuiltinException::IllegalCast);
}

void* FindVTableCode(ObjectInstance* object, int32_t slot) {
    if (!object) rt::raiseBuiltinException(BuiltinException::NilObject);
    return rt::virtualMethod(object, slot);
}

// Interface slots count from 1; a class not implementing the interface yields null.
void* FindInterfaceVTableCode(ObjectInstance* object, int32_t slot, int32_t interfaceIndex) {
    if (!object) rt::raiseBuiltinException(BuiltinException::NilObject);
    return rt::interfaceMethod(object, slot, rt::classAt(interfaceIndex));
}

}  // extern "C"
