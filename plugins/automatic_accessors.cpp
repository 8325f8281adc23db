/*
 * Builds the getter and setter routines behind automatic plug-in properties. shapeOf turns a type
 * descriptor or class record into a value shape. accessorsAt picks the template instances for that
 * shape at a compile-time header, and automaticAccessors decides which header and redraw
 * combinations exist. Every accessor addresses the value at instance + header + parameter and
 * treats a nil instance as empty. Redrawing setters call the hook held by controlInvalidation
 * after storing, so controls repaint only once the window layer installs it.
 */
#include "plugins/automatic_accessors.h"

#include <cstring>

#include "object/object.h"
#include "object/string_value.h"
#include "object/type_descriptors.h"
#include "plugins/plugin_definitions.h"

namespace rt::plugins {
namespace {

// The offset is counted in bytes from the instance start. For example, header 92 and parameter 8
// address byte 100. The parameter must keep the value inside the instance's data.
template <typename T>
T* field(void* object, int32_t header, int32_t parameter) {
    return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + header + parameter);
}

// The call is skipped for a nil object and while no hook is installed, so setters still store
// before the window layer registers one.
void invalidate(void* object) {
    if (object && controlInvalidation().invalidate) controlInvalidation().invalidate(object);
}

// A nil instance reads as zero and ignores writes.
template <int32_t H>
int32_t intGet(void* o, int32_t p) {
    return o ? *field<int32_t>(o, H, p) : 0;
}
template <int32_t H, bool Redraw>
void intSet(void* o, int32_t p, int32_t v) {
    if (!o) return;
    *field<int32_t>(o, H, p) = v;
    if (Redraw) invalidate(o);
}
template <int32_t H>
int32_t boolGet(void* o, int32_t p) {
    return o ? (*field<uint8_t>(o, H, p) != 0) : 0;
}
template <int32_t H, bool Redraw>
void boolSet(void* o, int32_t p, int32_t v) {
    if (!o) return;
    *field<uint8_t>(o, H, p) = (v & 0xFF) != 0;
    if (Redraw) invalidate(o);
}
template <int32_t H>
float singleGet(void* o, int32_t p) {
    return o ? *field<float>(o, H, p) : 0.0f;
}
template <int32_t H, bool Redraw>
void singleSet(void* o, int32_t p, float v) {
    if (!o) return;
    *field<float>(o, H, p) = v;
    if (Redraw) invalidate(o);
}
template <int32_t H>
double doubleGet(void* o, int32_t p) {
    if (!o) return 0.0;
    double v;
    // memcpy is used because header + parameter need not be 8-byte aligned. For example, 92 + 0 is
    // 92.
    std::memcpy(&v, field<uint8_t>(o, H, p), 8);
    return v;
}
template <int32_t H, bool Redraw>
void doubleSet(void* o, int32_t p, double v) {
    if (!o) return;
    std::memcpy(field<uint8_t>(o, H, p), &v, 8);
    if (Redraw) invalidate(o);
}
template <int32_t H>
StringValue* stringGet(void* o, int32_t p) {
    if (!o) return nullptr;
    StringValue* s = *field<StringValue*>(o, H, p);
    // A reference is taken for the caller before the string is returned, matching the
    // held-with-a-reference rule for string values.
    strLock(s);
    return s;
}
template <int32_t H, bool Redraw>
void stringSet(void* o, int32_t p, StringValue* v) {
    if (!o) return;
    // strAssign receives the slot's address so it can replace the held string in place.
    strAssign(field<StringValue*>(o, H, p), v);
    if (Redraw) invalidate(o);
}
template <int32_t H>
ObjectInstance* objectGet(void* o, int32_t p) {
    if (!o) return nullptr;
    ObjectInstance* v = *field<ObjectInstance*>(o, H, p);
    // As with strings, the returned object carries a lock taken here.
    lockObject(v);
    return v;
}
template <int32_t H, bool Redraw>
void objectSet(void* o, int32_t p, ObjectInstance* v) {
    if (!o) return;
    objectAssign(field<ObjectInstance*>(o, H, p), v);
    if (Redraw) invalidate(o);
}

enum class Shape { Int, Bool, Single, Double, String, Object, None };

// Color shares the Int shape because it is stored as a 4-byte integer.
Shape shapeOf(const void* type) {
    if (!type) return Shape::None;
    if (type == &kIntegerType || type == &kColorType) return Shape::Int;
    if (type == &kBooleanType) return Shape::Bool;
    if (type == &kSingleType) return Shape::Single;
    if (type == &kDoubleType) return Shape::Double;
    if (type == &kStringType) return Shape::String;
    // Any other non-null pointer is read as a class record and accepted only when its header word
    // matches kClassRecordHeader. So type must point to readable memory.
    if (static_cast<const ClassRecord*>(type)->header == kClassRecordHeader) return Shape::Object;
    return Shape::None;
}

// Each (H, Redraw) pair is a separate instance, so the returned pointers have the header built in
// and take only (instance, parameter[, value]). String and Object report width 4 for their
// reference slot.
template <int32_t H, bool Redraw>
bool accessorsAt(Shape shape, AutomaticAccessors& out) {
    switch (shape) {
    case Shape::Int: out = {reinterpret_cast<void*>(&intGet<H>), reinterpret_cast<void*>(&intSet<H, Redraw>), 4}; return true;
    case Shape::Bool: out = {reinterpret_cast<void*>(&boolGet<H>), reinterpret_cast<void*>(&boolSet<H, Redraw>), 1}; return true;
    case Shape::Single: out = {reinterpret_cast<void*>(&singleGet<H>), reinterpret_cast<void*>(&singleSet<H, Redraw>), 4}; return true;
    case Shape::Double: out = {reinterpret_cast<void*>(&doubleGet<H>), reinterpret_cast<void*>(&doubleSet<H, Redraw>), 8}; return true;
    case Shape::String: out = {reinterpret_cast<void*>(&stringGet<H>), reinterpret_cast<void*>(&stringSet<H, Redraw>), 4}; return true;
    case Shape::Object: out = {reinterpret_cast<void*>(&objectGet<H>), reinterpret_cast<void*>(&objectSet<H, Redraw>), 4}; return true;
    case Shape::None: return false;
    }
    return false;
}

}  // namespace

ControlInvalidation& controlInvalidation() {
    // The function-local static is one hooks object shared by every redrawing setter, created on
    // first use.
    static ControlInvalidation hooks;
    return hooks;
}

bool automaticAccessors(const void* type, int32_t header, bool redraw, AutomaticAccessors& out) {
    Shape shape = shapeOf(type);
    // The extension header only gets non-redrawing accessors: header 24 with redraw falls through
    // to false. Any header other than the two constants gives false whatever the type.
    if (header == kExtensionHeader && !redraw) return accessorsAt<kExtensionHeader, false>(shape, out);
    if (header == kControlDataOffset) {
        return redraw ? accessorsAt<kControlDataOffset, true>(shape, out) : accessorsAt<kControlDataOffset, false>(shape, out);
    }
    return false;
}

}  // namespace rt::plugins

// ---- entry points: the redrawing setters of plug-in control properties ----
extern "C" {
// Each entry point is the same control-header, redrawing instance that automaticAccessors hands
// out when redraw is true.
void intInvalidateSetter(void* control, int32_t parameter, int32_t value) {
    rt::plugins::intSet<kControlDataOffset, true>(control, parameter, value);
}
void boolInvalidateSetter(void* control, int32_t parameter, int32_t value) {
    rt::plugins::boolSet<kControlDataOffset, true>(control, parameter, value);
}
void stringInvalidateSetter(void* control, int32_t parameter, StringValue* value) {
    rt::plugins::stringSet<kControlDataOffset, true>(control, parameter, value);
}
void objInvalidateSetter(void* control, int32_t parameter, ObjectInstance* value) {
    rt::plugins::objectSet<kControlDataOffset, true>(control, parameter, value);
}
}
