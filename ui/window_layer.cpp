/*
 * Fills the hook tables of the event loop, quitting, start-up, the modal-dialog provider and the
 * front-window provider with functions that act on the window list. A static object runs
 * installWindowLayer during static initialisation, and the done flag makes every later call do
 * nothing. windowRefusesToClose raises each described window's CancelClose event, and
 * closeAllWindows closes the described windows and then any pane still on the list. The two
 * destructors release the string and object fields of Window and Control objects and detach a
 * surviving pane from its control.
 */
#include "ui/window_layer.h"

#include "runtime/application.h"
#include "runtime/event_loop.h"
#include "runtime/message_box.h"
#include "runtime/startup_hooks.h"
#include "ui/event_raising.h"
#include "ui/input_translation.h"
#include "ui/pane_graphics.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "ui/window_pane.h"

namespace rt {
namespace {

void syncWindows() { syncAllWindows(); }

void focusIdle() {
    if (Pane* f = focusPane()) {
        // The guard is held across Idle, which may run handler code that closes the focused pane.
        PaneGuard keep(f);
        f->Idle();
    }
}

int describedWindowCount() { return int(describedWindows().size()); }

void closeFirstDescribedWindow() {
    if (describedWindows().empty()) return;
    WindowPane* w = describedWindows().front();
    w->Close();
    // Close always destroys; a pane that is still listed (it was closing
    // already) must not keep the shutdown loop turning.
    if (!describedWindows().empty() && describedWindows().front() == w) w->Discard();
}

bool windowRefusesToClose() {
    // Borrowed references are gathered first because a CancelClose handler may close windows and
    // change describedWindows while it is being walked; the first handler that returns true ends
    // the walk.
    std::vector<ObjRef> windows;
    for (WindowPane* w : describedWindows())
        if (w->applicationWindow) windows.push_back(ObjRef::borrow(w->applicationWindow));
    for (ObjRef& w : windows)
        if (raiseBooleanEvent(w.get(), "CancelClose")) return true;
    return false;
}

void closeAllWindows() {
    while (!describedWindows().empty()) closeFirstDescribedWindow();
    // Once the described windows are gone, any pane left on the window list is closed; one that
    // Close leaves at the head is deleted so that the loop cannot repeat on it.
    while (WindowPane* w = firstWindow()) {
        w->Close();
        if (firstWindow() == w) delete w;
    }
}

void* modalDialog() { return frontModalWindow(); }
void* frontWindow() {
    // Walks the list newest first and returns the handle of the first shown window that has one;
    // null when none qualifies.
    for (WindowPane* w = firstWindow(); w; w = w->nextWindow)
        if (w->hwnd && w->shown) return w->hwnd;
    return nullptr;
}

// Its constructor installs the hooks during static initialisation, before main runs.
struct Installer {
    Installer() { installWindowLayer(); }
} installer;

}  // namespace

void installWindowLayer() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& loop = eventLoopHooks();
    loop.syncWindows = &syncWindows;
    loop.mouseCaptured = [] { return mouseCapturePane() != nullptr; };
    loop.trackMouse = &trackMouse;
    loop.translateKey = &translateKey;
    loop.focusIdle = &focusIdle;
    loop.describedWindowCount = &describedWindowCount;
    loop.closeFirstDescribedWindow = &closeFirstDescribedWindow;
    auto& quit = quitHooks();
    quit.windowRefusesToClose = &windowRefusesToClose;
    quit.closeAllWindows = &closeAllWindows;
    auto& start = startupHooks();
    start.registerWindowClasses = &registerWindowClasses;
    start.createMdiFrame = &createMdiFrame;
    setModalDialogProvider(&modalDialog);
    setFrontWindowProvider(&frontWindow);
}

void windowObjectDestructor(ObjectInstance* window, ClassRecord*) {
    releaseWindowDescriptionData(window);
    namespace W = layout::windowObject;
    // Each reference field is released by assigning null to it.
    strAssign(&fieldAt<StringValue*>(window, W::Title), nullptr);
    objectAssign(&fieldAt<ObjectInstance*>(window, W::Backdrop), nullptr);
    strAssign(&fieldAt<StringValue*>(window, layout::window::BalloonHelp), nullptr);
    objectAssign(&fieldAt<ObjectInstance*>(window, layout::window::MouseCursor), nullptr);
    releaseLentGraphics(window);
}

void controlObjectDestructor(ObjectInstance* control, ClassRecord*) {
    // A pane that outlives its control forgets it.
    if (Pane* p = controlPaneField(control)) {
        // The owner link is cleared before Release, so the pane never points at an owner that
        // Release may free.
        if (PaneOwner* o = p->owner) {
            p->owner = nullptr;
            o->Release();
        }
        controlPaneField(control) = nullptr;
    }
    strAssign(&fieldAt<StringValue*>(control, layout::control::Name), nullptr);
    strAssign(&fieldAt<StringValue*>(control, layout::control::BalloonHelp), nullptr);
    strAssign(&fieldAt<StringValue*>(control, layout::control::DisabledBalloonHelp), nullptr);
    objectAssign(&fieldAt<ObjectInstance*>(control, layout::control::MouseCursor), nullptr);
    releaseLentGraphics(control);
}

}  // namespace rt
