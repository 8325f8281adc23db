// Connects the window layer to start-up, the event loop and quitting, and
// provides the destructors of Window and Control objects.
#pragma once

#include "object/object.h"

namespace rt {
// Fills the hooks of start-up, the event loop, quitting and the message box.
// Runs once, before main; calling it again does nothing.
void installWindowLayer();

void windowObjectDestructor(ObjectInstance* window, ClassRecord* cls);
void controlObjectDestructor(ObjectInstance* control, ClassRecord* cls);
}  // namespace rt
