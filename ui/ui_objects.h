// The fields that the window layer keeps in Window and Control instances
// (byte offsets from the start of the instance, beyond those that the class
// tables name) and typed access to them.
//
// Window (instance size 112): 24..75 belong to the window layer.
// Control (instance size 88): 48..87 belong to the window layer; RectControl
// uses all of them, a plain Control only the window.
#pragma once

#include <cstdint>
#include <cstring>

#include "object/object.h"
#include "object/builtin_layouts.h"
#include "ui/pane.h"

namespace rt {

class WindowPane;
class ControlDictionary;
struct ControlTemplate;

namespace layout::windowObject {
constexpr int32_t Pane = 24;          // WindowPane*
constexpr int32_t Title = 28;         // string
constexpr int32_t Backdrop = 32;      // object
constexpr int32_t Dictionary = 36;    // ControlDictionary*, described windows only
constexpr int32_t Templates = 40;     // ControlTemplate*, newest first
constexpr int32_t Left = 44, Top = 46, Width = 48, Height = 50;  // 16-bit bounds
constexpr int32_t StoredWidth = 52, StoredHeight = 54;          // 16-bit: size at the last Resized
constexpr int32_t Frame = 56, Placement = 58;                   // 16-bit
constexpr int32_t BackColor = 60;                                // 32-bit
constexpr int32_t Visible = 64, CloseBox = 65, GrowIcon = 66, ZoomIcon = 67, HasBackColor = 68;  // bytes
}  // namespace layout::windowObject

namespace layout::controlObject {
constexpr int32_t Pane = 48;          // Pane*
constexpr int32_t Window = 52;        // Window object, not counted (the window holds its controls)
constexpr int32_t WindowPane = 56;    // WindowPane*
constexpr int32_t Canvas = 60;        // containing Canvas object, not counted
constexpr int32_t Left = 64, Top = 68, Width = 72, Height = 76;  // 32-bit, window coordinates
constexpr int32_t Visible = 80, Enabled = 81;                    // bytes
constexpr int32_t LockLeft = 82, LockTop = 83, LockRight = 84, LockBottom = 85;
constexpr int32_t MouseInside = 86;
}  // namespace layout::controlObject

template <typename T>
inline T& fieldAt(ObjectInstance* object, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + offset);
}

// ---- Window objects ----
inline WindowPane*& windowPaneField(ObjectInstance* w) { return fieldAt<WindowPane*>(w, layout::windowObject::Pane); }
bool isWindowObject(const ObjectInstance* object);

// ---- Control objects ----
bool isControlObject(const ObjectInstance* object);
bool isRectControlObject(const ObjectInstance* object);
bool isCanvasObject(const ObjectInstance* object);
// A RectControl or a Line: the controls that get a pane of their own.
bool isPanedControlObject(const ObjectInstance* object);
inline Pane*& controlPaneField(ObjectInstance* c) { return fieldAt<Pane*>(c, layout::controlObject::Pane); }
inline ObjectInstance*& controlWindowField(ObjectInstance* c) { return fieldAt<ObjectInstance*>(c, layout::controlObject::Window); }
inline WindowPane*& controlWindowPaneField(ObjectInstance* c) { return fieldAt<WindowPane*>(c, layout::controlObject::WindowPane); }
// The control's bounds in window coordinates.
PaneBounds controlBounds(ObjectInstance* control);
void setControlBounds(ObjectInstance* control, const PaneBounds& b);
inline bool controlFlag(ObjectInstance* c, int32_t offset) { return fieldAt<uint8_t>(c, offset) != 0; }

}  // namespace rt
