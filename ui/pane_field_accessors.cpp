// The generic stored properties of controls: the parameter is the field's
// offset in the object; a setter stores the value and repaints the pane.
#include <cstdint>

#include "ui/control_fields.h"
#include "ui/ui_objects.h"

namespace rt {
namespace {
// Only control objects are repainted, and only when their pane field is set; other objects just
// keep the stored value.
void repaint(ObjectInstance* control) {
    if (isControlObject(control))
        if (Pane* pane = controlPaneField(control)) pane->Invalidate();
}
}  // namespace
}  // namespace rt

extern "C" {
using namespace rt;

StringValue* paneStringGetter(ObjectInstance* o, int32_t offset) { return o ? copyStringField(o, offset) : nullptr; }
void paneStringSetter(ObjectInstance* o, int32_t offset, StringValue* v) {
    if (!o) return;
    setStringField(o, offset, v);
    repaint(o);
}
// A null object reads as false, and the && turns any stored value into 0 or 1.
int32_t paneBoolGetter(ObjectInstance* o, int32_t offset) { return o && boolField(o, offset); }
void paneBoolSetter(ObjectInstance* o, int32_t offset, int32_t v) {
    if (!o) return;
    setBoolField(o, offset, v != 0);
    repaint(o);
}
int32_t paneIntGetter(ObjectInstance* o, int32_t offset) { return o ? intField(o, offset) : 0; }
void paneIntSetter(ObjectInstance* o, int32_t offset, int32_t v) {
    if (!o) return;
    // intField yields a reference into the object, so this writes the field in place.
    intField(o, offset) = v;
    repaint(o);
}
int32_t paneShortGetter(ObjectInstance* o, int32_t offset) { return o ? objectField<int16_t>(o, offset) : 0; }
void paneShortSetter(ObjectInstance* o, int32_t offset, int32_t v) {
    if (!o) return;
    // The value is truncated to 16 bits: 70000 is stored as 4464, and the getter sign-extends it
    // back to 32 bits.
    objectField<int16_t>(o, offset) = int16_t(v);
    repaint(o);
}
ObjectInstance* paneObjGetter(ObjectInstance* o, int32_t offset) {
    ObjectInstance* v = o ? objectField<ObjectInstance*>(o, offset) : nullptr;
    // The value returned here is locked for the caller, even when the object itself was null.
    lockObject(v);
    return v;
}
void paneObjSetter(ObjectInstance* o, int32_t offset, ObjectInstance* v) {
    if (!o) return;
    objectAssign(&objectField<ObjectInstance*>(o, offset), v);
    repaint(o);
}
}
