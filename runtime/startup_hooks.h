// What the window layer provides to start-up: RuntimeInit registers the window
// classes and, in MDI mode, creates the frame through these.
#pragma once

#include <windows.h>

namespace rt {

// What the window layer provides to start-up.
struct StartupHooks {
    void (*registerWindowClasses)() = nullptr;
    // Creates the MDI frame titled with the application title, 640 by 480.
    HWND (*createMdiFrame)(const char* title, int width, int height) = nullptr;
};
StartupHooks& startupHooks();

}  // namespace rt
