// The built-in exception classes as the object runtime sees them. The class
// registry hands over its records; before it has (early start-up, tests), a
// minimal record with the right name and superclass stands in.
#include "object/exception_unwinder.h"

namespace rt {
namespace {

ClassRecord* exceptionClasses[kBuiltinExceptionCount] = {};

constexpr const char* kNames[kBuiltinExceptionCount] = {
    "RuntimeException",     "NilObjectException",   "IllegalCastException", "stackOverflowException",
    "typeMismatchException", "OutOfBoundsException", "EndException",
};

int slotOf(BuiltinException which) { return static_cast<int>(which); }

}  // namespace

const char* builtinExceptionName(BuiltinException which) { return kNames[slotOf(which)]; }

void setBuiltinExceptionClass(BuiltinException which, ClassRecord* cls) { exceptionClasses[slotOf(which)] = cls; }

ClassRecord* builtinExceptionClass(BuiltinException which) {
    ClassRecord*& slot = exceptionClasses[slotOf(which)];
    if (!slot) {
        slot = newClassRecord(kNames[slotOf(which)], kDefaultInstanceSize);
        slot->builtIn = 1;
        if (which != BuiltinException::Runtime) slot->superclass = builtinExceptionClass(BuiltinException::Runtime);
    }
    return slot;
}

void raiseBuiltinException(BuiltinException which) {
    raiseOwnedException(newObject(builtinExceptionClass(which)));
}

}  // namespace rt
