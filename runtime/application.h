// The application object's services: the object itself, project objects,
// and quitting.
//
// Quitting asks every window built from a description whether it may close
// (its CancelClose event; the first that refuses stops the quit), raises the
// application's Close event, closes every window and raises EndException,
// which ends the program silently unless the image catches it.
#pragma once

#include "object/object.h"

namespace rt {

// What the window layer provides for quitting.
struct QuitHooks {
    // Raises CancelClose on the Window object of each window built from a
    // description, in order; true as soon as one handler returns true.
    bool (*windowRefusesToClose)() = nullptr;
    void (*closeAllWindows)() = nullptr;
};
QuitHooks& quitHooks();

// The confirmation that quitting and closing the MDI frame share: false when a
// window refused.
bool confirmApplicationQuit();
void raiseApplicationClose();

// ApplicationQuit's work. Returns only when the quit was refused (or another
// is in progress); otherwise raises EndException.
void applicationQuit();

}  // namespace rt

extern "C" {
ObjectInstance* getAppObject();
void ApplicationQuit();
ObjectInstance* RuntimeProjectObject(int32_t index);
ObjectInstance* RuntimePictureReference(int32_t index);
}
