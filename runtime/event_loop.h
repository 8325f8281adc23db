// The event loop: the runtime's only main loop, run by RuntimeRun and by the
// modal loops of windows while they wait.
//
// One iteration, in this order:
//   1  bring every window's native bounds and visibility up to date
//   2  take one message: peek when timers, a mouse capture or periodic tasks
//      need the loop to keep turning, else wait; WM_QUIT sets the quit flag
//   3  dispatch it: mouse tracking when the cursor moved, key translation by
//      the focused pane, MDI accelerators, TranslateMessage/DispatchMessageA
//   4  deliver queued data-binding notifications
//   5  the focus pane's idle call
//   6  due timers (at most once per GetTickCount value), then serial ports
//   7  playing movies' idle calls
//   8  socket polling
//   9  quit when there is no MDI frame and no window built from a description
//   10 periodic tasks
//
// The subsystems behind the steps fill in the hooks below as they start; an
// empty hook is a step with nothing to do.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rt {

struct EventLoopHooks {
    // Step 1 (windows).
    void (*syncWindows)() = nullptr;
    // Step 2: true when a timer runs or a pane has captured the mouse.
    bool (*timerRunning)() = nullptr;
    bool (*mouseCaptured)() = nullptr;
    // Step 3 (message handling): the cursor moved to this screen point; then
    // the key translation of the focused pane and its window, offered every
    // message, true when it consumed it.
    void (*trackMouse)(POINT cursor) = nullptr;
    bool (*translateKey)(MSG& message) = nullptr;
    // Step 4 (data binding).
    void (*deliverBindings)() = nullptr;
    // Step 5 (windows).
    void (*focusIdle)() = nullptr;
    // Step 6: timers (with GetTickCount) and serial ports.
    void (*fireTimers)(DWORD now) = nullptr;
    void (*tickSerialPorts)() = nullptr;
    // Step 7 (movies).
    void (*idleMovies)() = nullptr;
    // Step 8 (sockets): only called while sockets are in use.
    bool (*socketsInUse)() = nullptr;
    void (*pollSockets)() = nullptr;
    // Step 9 and shutdown (window instantiation): how many windows built from
    // a description are open, and closing the first of them.
    int (*describedWindowCount)() = nullptr;
    void (*closeFirstDescribedWindow)() = nullptr;
    // Shutdown (movies): unload the movie library if it was loaded.
    void (*shutdownMovies)() = nullptr;
};
EventLoopHooks& eventLoopHooks();

// The MDI frame window, when the application runs in MDI mode and it exists.
HWND mdiFrameWindow();
void setMdiFrameWindow(HWND frame);

// OLE is started by RuntimeInit and stopped when the loop shuts down.
bool oleStarted();
void setOleStarted(bool started);

bool quitRequested();
void setQuitFlag();
// Tests and a second RuntimeRun start from a lowered flag.
void clearQuitFlag();

// One iteration (steps 1 to 10).
void runLoopIteration();
// Step 10 alone, at most once per GetTickCount value (RuntimeBackgroundTask).
void runBackgroundTasks();
// RuntimeRun's work: iterate until the quit flag, then shut down.
void runEventLoop();

}  // namespace rt

extern "C" {
void RuntimeRun();
void RuntimeBackgroundTask();
}
