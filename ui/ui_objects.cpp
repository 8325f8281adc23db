/*
 * Class tests and bounds conversion for window-layer objects. Each test needs a non-null instance
 * of a built-in class, and the class record is looked up once into a function-local static. The
 * bounds pair converts between the control's 32-bit left, top, width and height fields and a
 * PaneBounds of edges.
 */
#include "ui/ui_objects.h"

#include "object/class_registry.h"

namespace rt {

bool isWindowObject(const ObjectInstance* o) { return o && objectIsa(o, windowClass()); }
bool isControlObject(const ObjectInstance* o) {
    static ClassRecord* cls = builtInClass("Control");
    return o && objectIsa(o, cls);
}
bool isRectControlObject(const ObjectInstance* o) {
    static ClassRecord* cls = builtInClass("RectControl");
    return o && objectIsa(o, cls);
}
bool isCanvasObject(const ObjectInstance* o) {
    static ClassRecord* cls = builtInClass("Canvas");
    return o && objectIsa(o, cls);
}

bool isPanedControlObject(const ObjectInstance* o) {
    static ClassRecord* line = builtInClass("Line");
    return isRectControlObject(o) || (o && objectIsa(o, line));
}

// Edges are cut to 16 bits. For example, left 10 and width 30 give right 40.
PaneBounds controlBounds(ObjectInstance* c) {
    namespace L = layout::controlObject;
    int32_t left = fieldAt<int32_t>(c, L::Left), top = fieldAt<int32_t>(c, L::Top);
    return PaneBounds{int16_t(top), int16_t(left), int16_t(top + fieldAt<int32_t>(c, L::Height)),
                      int16_t(left + fieldAt<int32_t>(c, L::Width))};
}

void setControlBounds(ObjectInstance* c, const PaneBounds& b) {
    namespace L = layout::controlObject;
    fieldAt<int32_t>(c, L::Left) = b.left;
    fieldAt<int32_t>(c, L::Top) = b.top;
    fieldAt<int32_t>(c, L::Width) = b.width();
    fieldAt<int32_t>(c, L::Height) = b.height();
}

}  // namespace rt
