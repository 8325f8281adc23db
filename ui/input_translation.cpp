/*
 * Runs before message dispatch. trackMouse sends drag events to the capturing pane, or exit, enter
 * and move events to the runtime window under the cursor. translateKey offers a key-down to
 * several handlers in order: the focused pane, its window, the focused control's own wants, menu
 * command keys, then Tab, Return and Escape navigation. Every pane call is wrapped in a PaneGuard,
 * and the code checks the guard after a handler runs, stopping once the pane has gone away.
 */
#include "ui/input_translation.h"

namespace rt {
namespace {

// Climbs the parent chain so that a key sent to a native child control is charged to the runtime
// window that holds it.
WindowPane* runtimeWindowAbove(HWND handle) {
    for (HWND h = handle; h; h = GetParent(h))
        if (WindowPane* w = windowPaneOf(h)) return w;
    return nullptr;
}

struct FocusWalk {
    Pane* focus;
    Pane* before = nullptr;  // last focusable pane before the focus
    Pane* after = nullptr;   // first focusable pane after the focus
    Pane* first = nullptr;
    Pane* last = nullptr;
    bool seenFocus = false;

    // Walks the leaves in order. The focused pane is only marked, never chosen, so before and
    // after are its nearest focusable neighbours, and first and last serve for wrapping around.
    // The visit returns true for every pane.
    static bool visit(Pane* p, void* user) {
        auto* w = static_cast<FocusWalk*>(user);
        if (p == w->focus) {
            w->seenFocus = true;
            return true;
        }
        // Hidden, disabled and unfocusable panes are skipped entirely, so none of them can become
        // a Tab target.
        if (!p->Shown() || !p->enabled || !p->CanTakeFocus()) return true;
        if (!w->first) w->first = p;
        w->last = p;
        if (!w->seenFocus) w->before = p;
        else if (!w->after) w->after = p;
        return true;
    }
};

bool keyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// For example, VK_HOME gives 1 and VK_DOWN gives 31, while VK_LEFT passes through as its own
// value.
int translateKeyCode(int vk) {
    switch (vk) {
    case VK_PRIOR: return 11;
    case VK_NEXT: return 12;
    case VK_END: return 4;
    case VK_HOME: return 1;
    case VK_UP: return 30;
    case VK_DOWN: return 31;
    default: return vk;
    }
}

void focusPaneInWindow(Pane* pane) {
    WindowPane* w = pane ? pane->TopWindow() : nullptr;
    if (!w) return;
    w->lastFocusedPane = pane;
    // In an inactive window the pane is only recorded as the last focused pane.
    if (w->active) setFocusPane(pane);
}

void trackMouse(POINT cursor) {
    // While a pane holds the capture it alone gets the movement, as drags in its top window's
    // client coordinates, and no enter or exit events are sent.
    if (Pane* capture = mouseCapturePane()) {
        WindowPane* w = capture->TopWindow();
        if (!w || !w->hwnd) return;
        POINT p = cursor;
        ScreenToClient(w->hwnd, &p);
        PaneGuard keep(capture);
        capture->MouseDrag(p.x, p.y);
        return;
    }
    HWND under = WindowFromPoint(cursor);
    // Climbs from a child control to its top-level window, but stops at a child that is itself a
    // runtime window.
    while (under && (GetWindowLongA(under, GWL_STYLE) & WS_CHILD) && GetParent(under)) {
        // MDI children are runtime windows in their own right.
        if (windowPaneOf(under)) break;
        under = GetParent(under);
    }
    WindowPane* window = windowPaneOf(under);
    WindowPane* inside = mouseInsideWindow();
    PaneGuard keepWindow(window);
    if (inside && inside != window) {
        PaneGuard keepInside(inside);
        setMouseInsideWindow(nullptr);
        inside->MouseExit();
    }
    // A false keepWindow means the window went away during the other window's MouseExit.
    if (!window || !keepWindow) return;
    setCurrentDrawingPane(window);
    POINT p = cursor;
    ScreenToClient(window->hwnd, &p);
    // Only points inside the client area count; for a width of 100, x runs from 0 to 99.
    if (p.x >= 0 && p.x < window->width && p.y >= 0 && p.y < window->height) {
        PaneGuard guard(window);
        if (!mouseInsideWindow()) {
            setMouseInsideWindow(window);
            window->MouseEnter();
            // MouseEnter may have closed the window, so MouseMove is sent only if it survived.
            if (!guard) return;
        }
        window->MouseMove(p.x, p.y);
    }
}

bool translateKey(MSG& message) {
    WindowPane* found = runtimeWindowAbove(message.hwnd);
    if (!found) return false;
    PaneGuard window(found);
    PaneGuard focus(focusPane());
    if (message.message != WM_KEYDOWN) return false;

    int modifiers = (keyDown(VK_CONTROL) ? kModifierControl : 0) | (keyDown(VK_SHIFT) ? kModifierShift : 0);
    // Only the low byte of wParam is used as the key code.
    int raw = int(message.wParam & 0xFF);
    // The focused pane gets the translated code; the window and the later steps use the raw code.
    if (focus && focus.get()->KeyDown(translateKeyCode(raw), 0, modifiers)) return true;
    if (!window) return true;
    // The window is offered the key on its own only when it is not itself the focus, so it never
    // sees the key twice.
    if (focusPane() != window.get()) {
        if (window.get()->KeyDown(raw, 0, modifiers)) return true;
        if (!window) return true;
    }
    // The focused control handles this key itself (Return in a multi-line
    // field, Return or Escape in an open drop-down list).
    if (Pane* f = focusPane(); f && f->TopWindow() == window.get() && f->WantsKey(raw)) return false;
    // A menu item's command key, with Control down, runs its command when the
    // menu's enabling leaves the item enabled; a key that no enabled item
    // claims goes on to the focused control.
    if ((modifiers & kModifierControl) && raw != VK_TAB && raw != VK_CONTROL && raw != VK_SHIFT) {
        auto& hooks = menuHooks();
        if (hooks.commandKey && hooks.commandKey(found, raw, modifiers)) return true;
        if (!window) return true;
    }

    switch (raw) {
    case VK_TAB: {
        // Control+Tab is not consumed.
        if (modifiers & kModifierControl) return false;
        FocusWalk walk{focusPane()};
        window.get()->ForEachLeaf(&FocusWalk::visit, &walk);
        // The order wraps around: Shift+Tab from the first focusable pane goes to the last one,
        // and Tab from the last goes to the first.
        Pane* target = (modifiers & kModifierShift) ? (walk.before ? walk.before : walk.last)
                                                    : (walk.after ? walk.after : walk.first);
        if (!target || target == focusPane()) return false;
        PaneGuard guard(target);
        target->WillTakeFocus();
        if (guard) focusPaneInWindow(target);
        return true;
    }
    case VK_RETURN: {
        Pane* button = window.get()->GetDefaultButton();
        if (!button) return false;
        // Return pushes a focused push button instead of the default button, but only in a window
        // that has a default button.
        if (Pane* f = focusPane(); f && f->TopWindow() == window.get() && f->IsPushButton()) button = f;
        PaneGuard keep(button);
        button->Push();
        return true;
    }
    case VK_ESCAPE: {
        Pane* button = window.get()->GetCancelButton();
        if (!button) return false;
        PaneGuard keep(button);
        button->Push();
        return true;
    }
    default: return false;
    }
}

// The order is capture pane, then global cursor, then the window. A capture pane that declines
// falls straight to the arrow and skips the global cursor.
void applyCursorRule(WindowPane* window) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window->hwnd, &p);
    if (Pane* capture = mouseCapturePane()) {
        if (capture->AdjustCursor(p.x, p.y)) return;
    } else if (HCURSOR global = globalCursor()) {
        SetCursor(global);
        return;
    } else if (window->AdjustCursor(p.x, p.y)) {
        return;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace rt
