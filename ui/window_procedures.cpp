// The window procedures of the runtime's window classes: top-level windows
// ("KXWindow"), drawn panes with a native handle ("KX_Pane"), the MDI frame
// and its children. Control notifications reach the pane of the sending
// control through its "KXInstance" property.
#include <windows.h>

#include "object/exception_boundary.h"
#include "runtime/application.h"
#include "runtime/event_loop.h"
#include "ui/input_translation.h"
#include "ui/window_pane.h"

namespace rt {
namespace {
// The MDI client window that the frame's WM_CREATE makes; DefFrameProcA needs it, and
// windowProcedure uses it to recognise MDI children; the frame's WM_CLOSE sets it back to null.
HWND theMdiClient = nullptr;
// Given to the MDI client as idFirstChild, the id the system gives the first MDI child; the
// window-menu handle passed beside it is null.
constexpr UINT kFirstMdiChildId = 3000;

// Only Shift and Control are reported; other MK_ bits such as the mouse buttons are dropped, so
// MK_SHIFT|MK_LBUTTON gives kModifierShift alone.
int mouseModifiers(WPARAM wParam) {
    return ((wParam & MK_SHIFT) ? kModifierShift : 0) | ((wParam & MK_CONTROL) ? kModifierControl : 0);
}

// The shared step of both procedures; true when it answered.
bool controlNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, WindowPane* window) {
    // Returning false lets the caller's own switch and default procedure handle the message; a
    // pane that is closing still answers, but with 0 and without its handler running.
    switch (message) {
    case WM_COMMAND:
        // A nonzero lParam is the sending control's handle; a zero lParam means a menu item or
        // accelerator.
        if (lParam) {
            if (Pane* p = Pane::FromNativeControl(reinterpret_cast<HWND>(lParam))) {
                PaneGuard keep(p);
                // HIWORD(wParam) is the control's notification code.
                result = p->closing ? 0 : p->Command(HIWORD(wParam));
                return true;
            }
            return false;
        }
        // LOWORD(wParam) is the menu item id, reported against the window whose procedure got the
        // message.
        if (menuHooks().menuCommand) {
            menuHooks().menuCommand(window, LOWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // A null header gives no pane, so the message falls through to the default procedure.
        if (Pane* p = header ? Pane::FromNativeControl(header->hwndFrom) : nullptr) {
            PaneGuard keep(p);
            result = p->closing ? 0 : p->Notify(header);
            return true;
        }
        return false;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (Pane* p = Pane::FromNativeControl(reinterpret_cast<HWND>(lParam))) {
            PaneGuard keep(p);
            // The scroll code is in LOWORD; the position in HIWORD is read as a signed short.
            if (!p->closing) p->Scroll(LOWORD(wParam), short(HIWORD(wParam)));
            result = 0;
            return true;
        }
        return false;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Only owner-drawn buttons are routed; returning 1 tells the system the item was drawn.
        if (item && item->CtlType == ODT_BUTTON)
            if (Pane* p = Pane::FromNativeControl(item->hwndItem)) {
                PaneGuard keep(p);
                if (!p->closing) p->DrawItem(item);
                result = 1;
                return true;
            }
        return false;
    }
    default: return false;
    }
}

// A brush is made and deleted on each call, so no GDI object outlives the fill.
void fillBackground(HWND hwnd, HDC dc, COLORREF colour) {
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void releaseCaptureAt(WindowPane* window, LPARAM lParam) {
    Pane* capture = mouseCapturePane();
    if (!capture) return;
    PaneGuard keep(capture);
    // Capture is cleared before MouseUp runs, so a handler that reads or sets capture sees it
    // already released.
    setMouseCapturePane(nullptr);
    capture->MouseUp(short(LOWORD(lParam)), short(HIWORD(lParam)));
}

LRESULT defaultFor(WindowPane* pane, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // MDI children must fall back to DefMDIChildProcA rather than DefWindowProcA; with no pane,
    // the class name decides, and the 16-byte buffer holds "KX_MDICHILD" with room to spare.
    bool child = pane ? pane->mdiChild : false;
    if (!pane) {
        char name[16];
        child = GetClassNameA(hwnd, name, sizeof name) && lstrcmpA(name, "KX_MDICHILD") == 0;
    }
    return child ? DefMDIChildProcA(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// Serves both KXWindow and KX_MDICHILD windows; slot 0 of the window's extra bytes holds its
// WindowPane.
LRESULT windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // However the native window goes (its pane may have let go of the handle
    // already), a destroyed handle must not stay on the modal stack.
    if (message == WM_DESTROY) forgetModalWindow(hwnd);
    auto* pane = reinterpret_cast<WindowPane*>(GetWindowLongPtrA(hwnd, 0));
    if (!pane) {
        // Until the pane is stored, every message, WM_CREATE included, ends in the default
        // procedure below.
        if (message == WM_CREATE) {
            // MDI children carry the pane in their creation parameter.
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
            LPARAM param = cs->lpCreateParams ? reinterpret_cast<LPARAM>(cs->lpCreateParams) : 0;
            // lpCreateParams is read as an MDICREATESTRUCTA only when the parent is the MDI
            // client; its lParam carries the pane into slot 0 for all later messages.
            if (auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(param); mdi && theMdiClient && cs->hwndParent == theMdiClient)
                SetWindowLongPtrA(hwnd, 0, mdi->lParam);
        }
        return defaultFor(nullptr, hwnd, message, wParam, lParam);
    }
    // The pane outlives this message even when a handler closes its window.
    PaneGuard keep(pane);
    LRESULT result = 0;
    // Control notifications are tried first, so the switch below only sees what they did not
    // answer.
    if (controlNotification(message, wParam, lParam, result, pane)) return result;
    switch (message) {
    case WM_MOVE: {
        // A move the system reports where the window already was (the
        // display settling a new window, or after a Left set by the program,
        // which raised Moved itself) is no move.
        const PaneBounds before = pane->windowBounds;
        pane->ReadNativeBounds();
        // Only the top-left corner is compared: bounds going from left 100, top 50 to left 100,
        // top 50 raise nothing, while a width change alone here is left to WM_SIZE.
        if (pane->windowBounds.left != before.left || pane->windowBounds.top != before.top) pane->Moved();
        break;
    }
    case WM_SIZE:
        pane->ReadNativeBounds();
        // The flag is cleared before Resized runs, whoever caused the resize.
        pane->sizeChangedByProgram = false;
        pane->Resized();
        break;
    case WM_ACTIVATE:
        // A nonzero LOWORD covers both WA_ACTIVE and WA_CLICKACTIVE; returning 0 skips the default
        // procedure's focus handling.
        if (LOWORD(wParam)) {
            pane->active = true;
            pane->Activate();
        } else {
            pane->active = false;
            pane->Deactivate();
        }
        return 0;
    case WM_MDIACTIVATE:
        // The same message reaches both children: lParam names the one gaining activation and
        // wParam the one losing it; default MDI handling still follows.
        if (reinterpret_cast<HWND>(lParam) == hwnd) pane->Activate();
        else if (reinterpret_cast<HWND>(wParam) == hwnd) pane->Deactivate();
        break;
    case WM_PAINT: pane->Paint(); return 0;
    // Not passed on, so the default procedure never destroys the window here; CancelClose decides.
    case WM_CLOSE: pane->CancelClose(); return 0;
    case WM_ERASEBKGND: {
        // The window's BackColor when it has one, else the button face.
        COLORREF colour;
        pane->GetBackgroundColour(colour);
        fillBackground(hwnd, reinterpret_cast<HDC>(wParam), colour);
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // Check boxes, radio buttons and group boxes stand on the window's
        // own background colour rather than the button face.
        char cls[16];
        // With no brush of its own, the pane leaves the default colours in place.
        HBRUSH brush = pane->OwnBackgroundBrush();
        if (brush && GetClassNameA(reinterpret_cast<HWND>(lParam), cls, sizeof cls) && lstrcmpiA(cls, "Button") == 0) {
            COLORREF colour;
            pane->OwnBackgroundColour(colour);
            SetBkColor(reinterpret_cast<HDC>(wParam), colour);
            return reinterpret_cast<LRESULT>(brush);
        }
        break;
    }
    case WM_SETCURSOR:
        // Only the client area gets the pane's cursor rule; borders and caption keep the system's
        // sizing cursors.
        if (LOWORD(lParam) == HTCLIENT) {
            applyCursorRule(pane);
            return TRUE;
        }
        break;
    case WM_MOUSEACTIVATE:
        // While a modal window is up, clicks on any other window are swallowed with a beep instead
        // of activating it.
        if (modalWindowUp() && frontModalWindow() != hwnd) {
            MessageBeep(0);
            return MA_NOACTIVATEANDEAT;
        }
        break;
    case WM_INITMENU:
        if (menuHooks().enableMenuItems) menuHooks().enableMenuItems(pane);
        break;
    // After the pane adjusts the limits, the default procedure still runs.
    case WM_GETMINMAXINFO: pane->ConstrainSize(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case WM_LBUTTONDOWN:
        // Coordinates are signed shorts, so positions left of or above the client area stay
        // negative.
        pane->MouseDown(short(LOWORD(lParam)), short(HIWORD(lParam)), mouseModifiers(wParam));
        return 0;
    case WM_LBUTTONUP: releaseCaptureAt(pane, lParam); break;
    // Tells the runtime which window lost capture (hwnd) and which gained it (lParam).
    case WM_CAPTURECHANGED: mouseCaptureChanged(hwnd, reinterpret_cast<HWND>(lParam)); break;
    case WM_QUERYNEWPALETTE: {
        // The shared palette is realized into this window's DC; the old palette is selected back
        // before the DC is released.
        HDC dc = GetDC(hwnd);
        HPALETTE old = SelectPalette(dc, sharedPalette(), FALSE);
        RealizePalette(dc);
        SelectPalette(dc, old, FALSE);
        ReleaseDC(hwnd, dc);
        return TRUE;
    }
    case WM_DESTROY:
        // Destroyed from outside (an owner window went away): the pane goes too.
        if (!pane->closing) {
            SetWindowLongPtrA(hwnd, 0, 0);
            pane->hwnd = nullptr;
            pane->Close();
        }
        break;
    }
    return defaultFor(pane, hwnd, message, wParam, lParam);
}

LRESULT paneProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* pane = reinterpret_cast<Pane*>(GetWindowLongPtrA(hwnd, 0));
    // Messages that arrive before the pane is stored go straight to the default procedure.
    if (!pane) return DefWindowProcA(hwnd, message, wParam, lParam);
    PaneGuard keep(pane);
    // The top window is held as well, since a handler in the pane may close it.
    PaneGuard keepWindow(pane->TopWindow());
    LRESULT result = 0;
    // Notifications from controls inside the pane are reported against its top window, so menu
    // commands reach the window's hooks.
    if (controlNotification(message, wParam, lParam, result, pane->TopWindow())) return result;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (!pane->closing) {
            SetTextAlign(dc, TA_BASELINE);
            // Draws in the coordinates of the enclosing window: with bounds left 40, top 10, a
            // point drawn at (45, 12) lands at (5, 2) in this pane.
            SetViewportOrgEx(dc, -pane->bounds.left, -pane->bounds.top, nullptr);
            // The DC is valid only during DrawContent and is set back to null before EndPaint.
            pane->dc = dc;
            auto& ph = paintHooks();
            void* state = ph.newGraphicsState ? ph.newGraphicsState(pane, dc) : nullptr;
            pane->DrawContent(state);
            if (state && ph.disposeGraphicsState) ph.disposeGraphicsState(state);
            pane->dc = nullptr;
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // A transparent pane leaves the fill to the default procedure.
        if (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT) break;
        COLORREF colour = GetSysColor(COLOR_BTNFACE);
        bool found = false;
        if (WindowPane* w = pane->TopWindow()) {
            RECT mine = pane->bounds.rect(), overlap;
            // Only siblings before this pane in the child list are searched; the first shown,
            // overlapping one that reports a colour wins, then the top window, and without a top
            // window the button face stays.
            for (Pane* s = pane->parent ? pane->parent->firstChild : nullptr; s && s != pane && !found;
                 s = s->nextSibling) {
                RECT other = s->bounds.rect();
                if (s->Shown() && IntersectRect(&overlap, &mine, &other)) found = s->GetBackgroundColour(colour);
            }
            if (!found) found = w->GetBackgroundColour(colour);
        }
        fillBackground(hwnd, reinterpret_cast<HDC>(wParam), colour);
        return 1;
    }
    case WM_LBUTTONDOWN:
        // Client coordinates are shifted to window coordinates: a click at (3, 4) in a pane at
        // (40, 10) arrives as (43, 14).
        pane->MouseDown(short(LOWORD(lParam)) + pane->bounds.left, short(HIWORD(lParam)) + pane->bounds.top,
                        mouseModifiers(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // A wheel turn the pane does not use goes to the default procedure.
        if (pane->MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam))) return 0;
        break;
    case WM_LBUTTONUP:
        if (Pane* capture = mouseCapturePane()) {
            PaneGuard keepCapture(capture);
            setMouseCapturePane(nullptr);
            // The capturing pane may differ from this one, but the offset used is this pane's
            // bounds.
            capture->MouseUp(short(LOWORD(lParam)) + pane->bounds.left, short(HIWORD(lParam)) + pane->bounds.top);
        }
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT mdiFrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // No window menu is given to the MDI client.
        CLIENTCREATESTRUCT ccs{nullptr, kFirstMdiChildId};
        theMdiClient = CreateWindowExA(0, "MDICLIENT", nullptr,
                                       WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
                                       hwnd, nullptr, GetModuleHandleA(nullptr), &ccs);
        break;
    }
    case WM_CLOSE:
        // A refused quit leaves the frame open.
        if (!confirmApplicationQuit()) return 0;
        raiseApplicationClose();
        setQuitFlag();
        // The other windows are closed while the frame still exists; only then is it unregistered
        // and destroyed, and returning 0 keeps DefFrameProcA from destroying it again.
        if (quitHooks().closeAllWindows) quitHooks().closeAllWindows();
        setMdiFrameWindow(nullptr);
        DestroyWindow(hwnd);
        theMdiClient = nullptr;
        return 0;
    case WM_MOUSEACTIVATE:
        // Any modal window makes the frame swallow mouse activation.
        if (modalWindowUp()) {
            MessageBeep(0);
            return MA_NOACTIVATEANDEAT;
        }
        break;
    case WM_COMMAND:
        if (lParam == 0 && menuHooks().menuCommand) {
            // Menu commands go to the pane of the active MDI child, which the client reports.
            HWND active = reinterpret_cast<HWND>(SendMessageA(theMdiClient, WM_MDIGETACTIVE, 0, 0));
            menuHooks().menuCommand(windowPaneOf(active), LOWORD(wParam));
            return 0;
        }
        break;
    case WM_INITMENU:
        if (menuHooks().enableMenuItems) {
            HWND active = reinterpret_cast<HWND>(SendMessageA(theMdiClient, WM_MDIGETACTIVE, 0, 0));
            menuHooks().enableMenuItems(windowPaneOf(active));
        }
        break;
    }
    // All messages not returned above, fall-throughs included, reach DefFrameProcA with the
    // client, which it needs for MDI sizing and menus.
    return DefFrameProcA(hwnd, theMdiClient, message, wParam, lParam);
}

void registerClass(const char* name, WNDPROC proc, UINT style, int extra, HCURSOR cursor, HBRUSH background) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    // A failed registration is not reported.
    RegisterClassA(&wc);
}
}  // namespace

HWND mdiClientWindow() { return theMdiClient; }

void registerWindowClasses() {
    // Only the first call registers the four classes; later calls return at once.
    static bool done = false;
    if (done) return;
    done = true;
    // The 4 extra bytes are the slot both procedures read the pane from.
    registerClass("KXWindow", &systemEntry<&windowProcedure>, CS_HREDRAW | CS_VREDRAW, 4, nullptr, nullptr);
    registerClass("KX_Pane", &systemEntry<&paneProcedure>, CS_HREDRAW | CS_VREDRAW, 4, nullptr, nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // By the WNDCLASS convention, a system colour index plus one stands for that colour's brush.
    auto workspace = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    registerClass("KX_MDIFRAME", &systemEntry<&mdiFrameProcedure>, 0, 0, arrow, workspace);
    // MDI children share windowProcedure; defaultFor picks DefMDIChildProcA for them by class
    // name.
    registerClass("KX_MDICHILD", &systemEntry<&windowProcedure>, 0, 4, arrow, workspace);
}

HWND createMdiFrame(const char* title, int width, int height) {
    registerWindowClasses();
    // MDI mode is set before the frame exists; the frame's WM_CREATE makes the MDI client during
    // CreateWindowExA.
    setMdiMode(true);
    // Without a menuBar hook the frame has no menu.
    HMENU menu = menuHooks().menuBar ? menuHooks().menuBar() : nullptr;
    HWND frame = CreateWindowExA(0, "KX_MDIFRAME", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                 CW_USEDEFAULT, width, height, nullptr, menu, GetModuleHandleA(nullptr), nullptr);
    return frame;
}

}  // namespace rt
