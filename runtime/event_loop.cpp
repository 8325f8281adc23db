#include "runtime/event_loop.h"

#include <ole2.h>

#include "object/exception_boundary.h"
#include "runtime/exit_cleanup.h"
#include "runtime/periodic_tasks.h"

namespace rt {
namespace {
bool quitFlag = false;
bool ole = false;
HWND frameWindow = nullptr;
POINT lastCursor = {LONG_MIN, LONG_MIN};
DWORD lastTimerTick = 0;
bool timerScanDone = false;
DWORD lastBackgroundTick = 0;
bool backgroundRun = false;

int describedWindows() {
    auto& h = eventLoopHooks();
    return h.describedWindowCount ? h.describedWindowCount() : 0;
}

// Step 9's condition. Also decides whether step 2 may wait: with nothing
// left open no message may ever come, and the turn must still end.
bool nothingOpen() { return frameWindow == nullptr && describedWindows() == 0; }

// Step 2. Returns true with a message to dispatch.
bool takeMessage(MSG& message) {
    auto& h = eventLoopHooks();
    bool keepTurning = (h.timerRunning && h.timerRunning()) || (h.mouseCaptured && h.mouseCaptured()) ||
                       anyPeriodicTasks() || nothingOpen();
    if (keepTurning) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Timers and periodic tasks keep the loop turning, but a turn
            // without a message need not spin the processor: wait up to a
            // millisecond for input (less than the tick the timers count in).
            // With nothing open the turn ends at once.
            if (nothingOpen()) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
        }
    } else {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == -1) return false;
        if (got == 0) {
            setQuitFlag();
            return false;
        }
    }
    // A WM_QUIT that was peeked rather than waited for ends the loop just the same.
    if (message.message == WM_QUIT) {
        setQuitFlag();
        return false;
    }
    return true;
}

// Step 3.
void dispatch(MSG& message) {
    auto& h = eventLoopHooks();
    POINT cursor;
    if (GetCursorPos(&cursor) && (cursor.x != lastCursor.x || cursor.y != lastCursor.y)) {
        lastCursor = cursor;
        if (h.trackMouse) h.trackMouse(cursor);
    }
    if (h.translateKey && h.translateKey(message)) return;
    if (frameWindow) {
        HWND client = GetWindow(frameWindow, GW_CHILD);
        if (client && TranslateMDISysAccel(client, &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

// Step 6: the timer scan runs once per GetTickCount value.
void timersAndSerialPorts() {
    auto& h = eventLoopHooks();
    DWORD now = GetTickCount();
    if (h.fireTimers && (!timerScanDone || now != lastTimerTick)) {
        timerScanDone = true;
        lastTimerTick = now;
        h.fireTimers(now);
    }
    if (h.tickSerialPorts) h.tickSerialPorts();
}

}  // namespace

EventLoopHooks& eventLoopHooks() {
    static EventLoopHooks hooks;
    return hooks;
}

HWND mdiFrameWindow() { return frameWindow; }
void setMdiFrameWindow(HWND frame) { frameWindow = frame; }

bool oleStarted() { return ole; }
void setOleStarted(bool started) { ole = started; }

bool quitRequested() { return quitFlag; }
void setQuitFlag() { quitFlag = true; }
void clearQuitFlag() { quitFlag = false; }

void runLoopIteration() {
    auto& h = eventLoopHooks();
    // An exception that a handler raised under the system's frames waits
    // for the loop: it goes on from here, once the system has returned.
    if (h.syncWindows) h.syncWindows();
    raisePendingException();
    MSG message;
    if (takeMessage(message)) dispatch(message);
    raisePendingException();
    if (h.deliverBindings) h.deliverBindings();
    if (h.focusIdle) h.focusIdle();
    timersAndSerialPorts();
    if (h.idleMovies) h.idleMovies();
    if (h.pollSockets && (!h.socketsInUse || h.socketsInUse())) h.pollSockets();
    if (nothingOpen()) setQuitFlag();
    runPeriodicTasks(periodicClock());
}

void runBackgroundTasks() {
    DWORD now = GetTickCount();
    if (backgroundRun && now == lastBackgroundTick) return;
    backgroundRun = true;
    lastBackgroundTick = now;
    runPeriodicTasks(now / 16);
}

void runEventLoop() {
    auto& h = eventLoopHooks();
    while (!quitFlag) runLoopIteration();
    // Ask the windows to close one by one; a window that stays open would
    // otherwise keep this loop turning for ever.
    for (int open = describedWindows(); open > 0 && h.closeFirstDescribedWindow;) {
        h.closeFirstDescribedWindow();
        int now = describedWindows();
        if (now >= open) break;
        open = now;
    }
    if (oleStarted()) {
        OleUninitialize();
        setOleStarted(false);
    }
    if (h.shutdownMovies) h.shutdownMovies();
    runExitCleanup();
}

}  // namespace rt

extern "C" {
void RuntimeRun() { rt::runEventLoop(); }
void RuntimeBackgroundTask() { rt::runBackgroundTasks(); }
}
