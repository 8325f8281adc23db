// Making the native pane of a control: window instantiation raises a
// control's "CreatePane" step through this registry. The code that wraps a
// native control registers one factory per built-in class; a control whose
// class (or nearest ancestor) has no factory gets a plain pane drawn by its
// window.
#pragma once

#include <string_view>

#include "object/object.h"
#include "ui/pane.h"

namespace rt {

class WindowPane;

// Makes the pane of control inside window (the control's fields — bounds,
// caption, ... — are already set from the description). The factory links the
// pane into the window (constructing it with the window, or the control's
// containing Canvas pane, as parent) and returns it, or null when it could not
// make one. Instantiation stores the result in the control's pane field.
using ControlFactory = Pane* (*)(ObjectInstance* control, WindowPane* window);

// Registers the factory for the built-in class of that name; a later call for
// the same class replaces the earlier one.
void registerControlFactory(std::string_view className, ControlFactory factory);
// The factory for cls or its nearest ancestor that has one, or null.
ControlFactory findControlFactory(const ClassRecord* cls);

// Makes the pane of control: what the class's own "CreatePane" routine makes
// (plug-in controls), else its factory's pane, or a plain pane when no
// factory applies. Stores it in the control's pane field; null when the
// control already has one or gets no pane (neither a RectControl nor a Line).
Pane* createControlPane(ObjectInstance* control, WindowPane* window);

}  // namespace rt
