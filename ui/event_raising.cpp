/*
 * Finds the application's handler for a named event on an object and calls it through a function
 * pointer of the event's shape, with the object first. Each public overload picks one of three
 * handler shapes: no arguments, one pointer or two integers. The Boolean overloads read the
 * handler's answer; the others only report whether a handler ran.
 */
#include "ui/event_raising.h"

namespace rt {
namespace {
using Handler0 = int32_t (*)(ObjectInstance*);
using Handler1 = int32_t (*)(ObjectInstance*, void*);
using Handler2 = int32_t (*)(ObjectInstance*, int32_t, int32_t);

// The handler keeps the object alive while it runs even if it drops the
// last other reference (closing its own window, say).
template <typename Fn, typename... Args>
bool call(ObjectInstance* object, std::string_view event, bool* result, Args... args) {
    // A null object has no handler, so every overload then answers false without making a call.
    void* code = object ? findEventHandler(object, event) : nullptr;
    if (!code) return false;
    ObjRef keep = ObjRef::borrow(object);
    int32_t r = reinterpret_cast<Fn>(code)(object, args...);
    // Only the low byte counts: a handler answering 0x100 gives false, and 1 or 0x101 gives true.
    if (result) *result = (r & 0xFF) != 0;
    return true;
}
}  // namespace

bool raiseEvent(ObjectInstance* object, std::string_view event) {
    return call<Handler0>(object, event, nullptr);
}
bool raiseBooleanEvent(ObjectInstance* object, std::string_view event) {
    bool r = false;
    call<Handler0>(object, event, &r);
    return r;
}
bool raiseBooleanEvent(ObjectInstance* object, std::string_view event, int32_t a, int32_t b) {
    bool r = false;
    call<Handler2>(object, event, &r, a, b);
    return r;
}
bool raiseBooleanEvent(ObjectInstance* object, std::string_view event, void* a) {
    bool r = false;
    call<Handler1>(object, event, &r, a);
    return r;
}
bool raiseEvent(ObjectInstance* object, std::string_view event, int32_t a, int32_t b) {
    return call<Handler2>(object, event, nullptr, a, b);
}
bool raiseEvent(ObjectInstance* object, std::string_view event, void* a) {
    return call<Handler1>(object, event, nullptr, a);
}

}  // namespace rt
