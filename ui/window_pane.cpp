/*
 * Keeps the global window state, which is a singly linked list of WindowPane objects (newest
 * first), a stack of modal handles, the menu-bar window, the window under the mouse, the described
 * windows and the MDI flag, and it implements WindowPane over native windows. The constructor
 * turns the frame kind into styles with windowStyleFor, links the pane into the list and creates a
 * "KXWindow" or an MDI child sized from the client rectangle; Teardown undoes each of these steps.
 * windowBounds is the wanted client rectangle on screen, and SyncNative moves the native window to
 * it. Paint brings every window up to date before it draws.
 */
#include "ui/window_pane.h"

#include <algorithm>

#include "runtime/event_loop.h"
#include "ui/ui_objects.h"

namespace rt {
namespace {
WindowPane* windowList = nullptr;
std::vector<HWND> modalStack;  // newest first
WindowPane* theMenuBarWindow = nullptr;
WindowPane* theMouseInsideWindow = nullptr;
std::vector<WindowPane*> described;
bool theMdiMode = false;
GlobalCursorProvider cursorProvider = nullptr;

// The modal windows still alive: one destroyed from outside (with its owner)
// never reaches the pane's own clean-up with its handle.
std::vector<HWND>& liveModalStack() {
    std::erase_if(modalStack, [](HWND h) { return !IsWindow(h); });
    return modalStack;
}

// The owner of a new top-level window is the newest live modal window, else the MDI frame, else
// the newest document window (kind 0 or 8) that has a handle; null leaves it unowned.
HWND topWindowForOwner() {
    if (!liveModalStack().empty()) return modalStack.front();
    if (theMdiMode && mdiFrameWindow()) return mdiFrameWindow();
    for (WindowPane* w = windowList; w; w = w->nextWindow)
        if ((w->frameKind == 0 || w->frameKind == 8) && w->hwnd) return w->hwnd;
    return nullptr;
}
}  // namespace

MenuHooks& menuHooks() {
    static MenuHooks hooks;
    return hooks;
}
PaintHooks& paintHooks() {
    static PaintHooks hooks;
    return hooks;
}
void setGlobalCursorProvider(GlobalCursorProvider provider) { cursorProvider = provider; }
HCURSOR globalCursor() { return cursorProvider ? cursorProvider() : nullptr; }

// Kinds 2, 3, 4, 5 and 7 are modal; kinds 0, 1, 6, 8 and 9 are not.
bool frameKindIsModal(int k) { return k == 2 || k == 3 || k == 4 || k == 5 || k == 7; }

WindowStyle windowStyleFor(int frameKind, bool closeBox, bool growIcon, bool zoomIcon) {
    // An out-of-range kind such as -1 or 12 gets kind 0's styles.
    if (frameKind < 0 || frameKind >= kFrameKindCount) frameKind = 0;
    WindowStyle s;
    s.resizable = growIcon;
    switch (frameKind) {
    case 0:
    case 8: s.style = WS_CAPTION | (growIcon ? WS_THICKFRAME : WS_BORDER); break;
    case 1:
    case 9: s.style = WS_POPUP | (growIcon ? WS_THICKFRAME : WS_BORDER); break;
    case 2: s.style = WS_POPUP | WS_DLGFRAME; break;
    case 3:
        s.style = WS_POPUP | WS_CAPTION;
        s.exStyle = WS_EX_DLGMODALFRAME;
        break;
    case 4:
    case 5:
    case 7: s.style = WS_POPUP | WS_BORDER; break;
    case 6: s.style = WS_CAPTION; break;
    }
    if (frameKind >= 2 && frameKind <= 7) s.resizable = false;
    // Only these kinds take the minimise, maximise and system-menu boxes; for example, kind 3 with
    // closeBox true still has no WS_SYSMENU.
    if (frameKind == 0 || frameKind == 1 || frameKind == 6 || frameKind == 8 || frameKind == 9) {
        if (zoomIcon) s.style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        if (closeBox) s.style |= WS_SYSMENU;
    }
    s.modal = frameKindIsModal(frameKind);
    return s;
}

WindowPane* firstWindow() { return windowList; }

void syncAllWindows() {
    for (WindowPane* w = windowList; w;) {
        // SyncNative can call Resized, whose handlers may destroy w, so the guard is checked
        // before its link is followed.
        PaneGuard keep(w);
        w->SyncNative();
        w = keep ? w->nextWindow : nullptr;  // a handler closed windows: the next pass catches up
    }
}
WindowPane* windowPaneOf(HWND handle) {
    if (!handle) return nullptr;
    for (WindowPane* w = windowList; w; w = w->nextWindow)
        if (w->hwnd == handle) return w;
    return nullptr;
}
// liveModalStack drops dead handles first, so a modal window destroyed elsewhere is never
// returned.
HWND frontModalWindow() { return liveModalStack().empty() ? nullptr : modalStack.front(); }
bool modalWindowUp() { return !liveModalStack().empty(); }
void forgetModalWindow(HWND handle) { std::erase(modalStack, handle); }
WindowPane* menuBarWindow() { return theMenuBarWindow; }
WindowPane* mouseInsideWindow() { return theMouseInsideWindow; }
void setMouseInsideWindow(WindowPane* w) { theMouseInsideWindow = w; }
const std::vector<WindowPane*>& describedWindows() { return described; }
void addDescribedWindow(WindowPane* w) { described.push_back(w); }
bool mdiMode() { return theMdiMode; }
void setMdiMode(bool on) { theMdiMode = on; }

// The Pane's own bounds are the client area in its own coordinates: b = top 100, left 50, bottom
// 400, right 650 gives 0, 0, 300, 600.
WindowPane::WindowPane(StringValue* titleText, const PaneBounds& b, int kind, bool closeBox, ObjectInstance* window,
                       bool growIcon, bool zoomIcon)
    : Pane(nullptr, PaneBounds{0, 0, int16_t(b.bottom - b.top), int16_t(b.right - b.left)}),
      applicationWindow(window), windowBounds(b) {
    if (kind < 0 || kind >= kFrameKindCount) kind = 0;
    frameKind = uint8_t(kind);
    WindowStyle s = windowStyleFor(kind, closeBox, growIcon, zoomIcon);
    resizable = s.resizable;
    strAssign(&title, titleText);

    nextWindow = windowList;
    windowList = this;

    HMENU menu = nullptr;
    // The first document window (kind 0 or 8) created outside MDI mode becomes the menu-bar window
    // and takes the hook's menu; later windows get none while it lives.
    if (!theMdiMode && !theMenuBarWindow && (kind == 0 || kind == 8)) {
        theMenuBarWindow = this;
        if (menuHooks().menuBar) menu = menuHooks().menuBar();
    }
    RECT frame = b.rect();
    // b is the client rectangle; AdjustWindowRectEx grows it to the frame rectangle and counts a
    // menu row when a menu is attached.
    AdjustWindowRectEx(&frame, s.style, menu != nullptr, s.exStyle);
    const char* text = strCView(title);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // In MDI mode, non-popup kinds become MDI children that are sized from the frame and placed at
    // CW_USEDEFAULT; they never set modal, so only top-level windows join the modal stack.
    if (theMdiMode && !(s.style & WS_POPUP) && mdiClientWindow()) {
        mdiChild = true;
        hwnd = CreateMDIWindowA("KX_MDICHILD", text, s.style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, mdiClientWindow(), instance,
                                reinterpret_cast<LPARAM>(this));
    } else {
        modal = s.modal;
        hwnd = CreateWindowExA(s.exStyle, "KXWindow", text, s.style, frame.left, frame.top,
                               frame.right - frame.left, frame.bottom - frame.top, topWindowForOwner(), menu, instance,
                               this);
    }
    if (hwnd) {
        // The pane is stored in the window's first extra slot; Teardown zeroes it before the
        // handle is destroyed.
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(this));
        // Inserted at the front so that frontModalWindow returns the newest modal window.
        if (modal) modalStack.insert(modalStack.begin(), hwnd);
    }
}

void WindowPane::Teardown() {
    if (theMenuBarWindow == this) {
        if (hwnd) SetMenu(hwnd, nullptr);
        theMenuBarWindow = nullptr;
    }
    if (hwnd) {
        std::erase(modalStack, hwnd);
        HWND h = hwnd;
        // hwnd and the extra slot are cleared before destruction, so messages sent during
        // DestroyWindow or WM_MDIDESTROY no longer map the handle to this pane through
        // windowPaneOf.
        hwnd = nullptr;
        SetWindowLongPtrA(h, 0, 0);
        if (mdiChild)
            SendMessageA(mdiClientWindow(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
        else
            DestroyWindow(h);
    }
    if (closedFlag) *closedFlag = false;
    // The slot is emptied before unlockObject so that it never holds a released object.
    if (resultSlot) {
        ObjectInstance* o = *resultSlot;
        *resultSlot = nullptr;
        unlockObject(o);
    }
    namedValues.clear();
    // The walk over link pointers unlinks this pane wherever it sits, including at the head,
    // without keeping a previous pointer.
    for (WindowPane** link = &windowList; *link; link = &(*link)->nextWindow)
        if (*link == this) {
            *link = nextWindow;
            break;
        }
    std::erase(described, this);
    if (theMouseInsideWindow == this) theMouseInsideWindow = nullptr;
    strUnlock(title);
    title = nullptr;
    if (backgroundBrush_) DeleteObject(backgroundBrush_);
    backgroundBrush_ = nullptr;
    if (applicationWindow) {
        // The Window object's pane field is cleared before the pane drops its reference to the
        // object.
        if (isWindowObject(applicationWindow)) windowPaneField(applicationWindow) = nullptr;
        ObjectInstance* w = applicationWindow;
        applicationWindow = nullptr;
        unlockObject(w);
    }
    Pane::Teardown();
}

bool WindowPane::OwnBackgroundColour(COLORREF& colour) {
    // A colour of the window's own needs both the pane's backgroundColourSet flag and the object's
    // HasBackColor byte.
    bool own = backgroundColourSet && applicationWindow && isWindowObject(applicationWindow) &&
               fieldAt<uint8_t>(applicationWindow, layout::windowObject::HasBackColor);
    // The stored colour is the application's RGB integer (red in bits 16
    // to 23); GDI takes red in the low byte.
    if (own) colour = RGB((backgroundColour >> 16) & 0xFF, (backgroundColour >> 8) & 0xFF, backgroundColour & 0xFF);
    return own;
}

bool WindowPane::GetBackgroundColour(COLORREF& colour) {
    // Always succeeds and falls back to the system button-face colour.
    if (!OwnBackgroundColour(colour)) colour = GetSysColor(COLOR_BTNFACE);
    return true;
}

HBRUSH WindowPane::OwnBackgroundBrush() {
    COLORREF colour;
    if (!OwnBackgroundColour(colour)) return nullptr;
    // A new brush is made only when there is none or the colour has changed; the old brush is
    // deleted first.
    if (!backgroundBrush_ || backgroundBrushColour_ != colour) {
        if (backgroundBrush_) DeleteObject(backgroundBrush_);
        backgroundBrush_ = CreateSolidBrush(colour);
        backgroundBrushColour_ = colour;
    }
    return backgroundBrush_;
}
bool WindowPane::CommandKey(int, int, int) { return false; }

void WindowPane::Close() {
    // A second call while the window is closing returns at once.
    if (closing) return;
    // Children first, then the window itself.
    while (firstChild) firstChild->Close();
    closing = true;
    // Global pointers to this pane are cleared before Destroy, so none of them outlives it.
    if (mouseCapturePane() == this) setMouseCapturePane(nullptr);
    if (focusPane() == this) setFocusPane(nullptr);
    if (currentDrawingPane() == this) setCurrentDrawingPane(nullptr);
    lastFocusedPane = nullptr;
    Destroy();
}

void WindowPane::Paint() {
    PAINTSTRUCT ps;
    // A closing window still validates its update region with an empty BeginPaint and EndPaint
    // pair; otherwise Windows would keep sending WM_PAINT.
    if (closing) {
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return;
    }
    PaneGuard guard(this);
    // Syncing can run handlers, so the guard is tested afterwards before the handle is used.
    syncAllWindows();
    // A handler may close the window while it paints: the handle is kept
    // here so that painting still ends on it.
    HWND handle = hwnd;
    if (!guard || !handle) return;
    HDC hdc = BeginPaint(handle, &ps);
    HPALETTE old = SelectPalette(hdc, sharedPalette(), TRUE);
    RealizePalette(hdc);
    // With TA_BASELINE, the y given for text is its baseline.
    SetTextAlign(hdc, TA_BASELINE);
    // dc exposes the device context only while DrawContent runs and is cleared before EndPaint.
    dc = hdc;
    auto& ph = paintHooks();
    // Without the hook, the state is null and DrawContent receives null.
    void* state = ph.newGraphicsState ? ph.newGraphicsState(this, hdc) : nullptr;
    // Controls paint in their own native windows; drawing them here as well
    // (DrawInto) would raise a canvas's "Paint" twice.
    DrawContent(state);
    if (state && ph.disposeGraphicsState) ph.disposeGraphicsState(state);
    SelectPalette(hdc, old, TRUE);
    dc = nullptr;
    EndPaint(handle, &ps);
}

void WindowPane::Activate() { ActivateBase(); }
void WindowPane::Deactivate() { DeactivateBase(); }
void WindowPane::MouseEnter() {}
void WindowPane::MouseExit() {}
void WindowPane::Moved() {}
void WindowPane::Resized() {}

void WindowPane::ConstrainSize(MINMAXINFO* info) {
    if (!applicationWindow) return;
    int32_t minW = fieldAt<int32_t>(applicationWindow, 80), minH = fieldAt<int32_t>(applicationWindow, 84);
    int32_t maxW = fieldAt<int32_t>(applicationWindow, 88), maxH = fieldAt<int32_t>(applicationWindow, 92);
    // The properties give client sizes; the record takes frame sizes.
    RECT r{0, 0, 0, 0};
    // The frame border is measured from an empty rectangle. For example, with borders of 16 by 39,
    // a minimum client width of 300 becomes a tracking width of 316. A property of zero leaves the
    // system's limit unchanged.
    AdjustWindowRectEx(&r, GetWindowLongA(hwnd, GWL_STYLE), GetMenu(hwnd) != nullptr,
                       GetWindowLongA(hwnd, GWL_EXSTYLE));
    int fw = r.right - r.left, fh = r.bottom - r.top;
    if (minW) info->ptMinTrackSize.x = minW + fw;
    if (minH) info->ptMinTrackSize.y = minH + fh;
    if (maxW) info->ptMaxTrackSize.x = maxW + fw;
    if (maxH) info->ptMaxTrackSize.y = maxH + fh;
}

void WindowPane::CancelClose() { Close(); }

void WindowPane::Show() {
    shown = true;
    if (hwnd) ShowWindow(hwnd, SW_SHOW);
}

void WindowPane::Hide() {
    // A pane that is not marked shown is left alone, so the flag and the native visibility stay
    // paired.
    if (!shown) return;
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
    shown = false;
}

void WindowPane::SetTitle(StringValue* text) {
    strAssign(&title, text);
    if (hwnd) SetWindowTextA(hwnd, strCView(title));
}

void WindowPane::ReadNativeBounds() {
    if (!hwnd) return;
    RECT r;
    GetClientRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // An MDI child's position is relative to the MDI client window, not the screen.
    if (mdiChild) ScreenToClient(mdiClientWindow(), &origin);
    // The order is top, left, bottom, right; int16_t truncates coordinates beyond its range.
    windowBounds = PaneBounds{int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + r.bottom),
                              int16_t(origin.x + r.right)};
    SetClientSize(r.right, r.bottom);
}

void WindowPane::SetClientSize(int w, int h) {
    bounds = PaneBounds{0, 0, int16_t(h), int16_t(w)};
    width = w;
    height = h;
}

void WindowPane::SyncNative() {
    if (!hwnd || closing) return;
    RECT r;
    GetClientRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    if (mdiChild) ScreenToClient(mdiClientWindow(), &origin);
    PaneBounds native{int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + r.bottom), int16_t(origin.x + r.right)};
    // MoveWindow runs only on a mismatch. The wanted rectangle is saved and written back because
    // handling the move's messages may change windowBounds.
    if (!(native == windowBounds)) {
        RECT frame = windowBounds.rect();
        // The menu row counts only for windows that are not MDI children.
        AdjustWindowRectEx(&frame, GetWindowLongA(hwnd, GWL_STYLE), !mdiChild && GetMenu(hwnd) != nullptr,
                           GetWindowLongA(hwnd, GWL_EXSTYLE));
        PaneBounds wanted = windowBounds;
        MoveWindow(hwnd, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        windowBounds = wanted;
    }
    if (sizeChangedByProgram) {
        sizeChangedByProgram = false;
        SetClientSize(windowBounds.width(), windowBounds.height());
        PaneGuard guard(this);
        Resized();
        // Returns at once if Resized destroyed the window, before hwnd is touched again.
        if (!guard) return;
    }
    // Shows a window that is meant to be shown but is still hidden natively.
    if (shown && !IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
}

void WindowPane::SetNamedValue(const char* name, int32_t value) {
    // Linear search by nameEqual: an existing name is overwritten and a new one appended.
    // NamedValue gives 0 for an unknown name.
    for (auto& [n, v] : namedValues)
        if (nameEqual(n, name)) {
            v = value;
            return;
        }
    namedValues.emplace_back(name, value);
}
int32_t WindowPane::NamedValue(const char* name) const {
    for (const auto& [n, v] : namedValues)
        if (nameEqual(n, name)) return v;
    return 0;
}

void WindowPane::ActivateBase() {
    active = true;
    for (Pane* c = firstChild; c; c = c->nextSibling) c->StateChanged(kStateWindowActivated);
    // Kinds 1 and 7 leave focus where it is on activation.
    if (frameKind == 1 || frameKind == 7) return;
    Pane* target = nullptr;
    // Focus returns to the last focused pane if it is still shown, else to the first shown,
    // enabled, focusable leaf (visit returns false to stop the walk), else to the window itself.
    if (lastFocusedPane && lastFocusedPane->Shown()) target = lastFocusedPane;
    if (!target) {
        struct Find {
            static bool visit(Pane* p, void* user) {
                if (p->Shown() && p->enabled && p->CanTakeFocus()) {
                    *static_cast<Pane**>(user) = p;
                    return false;
                }
                return true;
            }
        };
        ForEachLeaf(&Find::visit, &target);
    }
    setFocusPane(target ? target : this);
}

void WindowPane::DeactivateBase() {
    // Focus is cleared only when the focused pane belongs to this window.
    if (Pane* f = focusPane(); f && f->TopWindow() == this) setFocusPane(nullptr);
    active = false;
    for (Pane* c = firstChild; c; c = c->nextSibling) c->StateChanged(kStateWindowDeactivated);
}

bool visitAllWindows(WindowVisitor visitor, void* user) {
    struct Walk {
        WindowVisitor visitor;
        void* user;
        bool stopped = false;
        static BOOL CALLBACK each(HWND h, LPARAM p) {
            auto* w = reinterpret_cast<Walk*>(p);
            WindowPane* pane = windowPaneOf(h);
            // Handles with no pane or no Window object are skipped; a false return from the
            // visitor stops both enumerations.
            if (pane && pane->applicationWindow && !w->visitor(pane->applicationWindow, w->user)) {
                w->stopped = true;
                return FALSE;
            }
            return TRUE;
        }
    } walk{visitor, user};
    EnumWindows(&Walk::each, reinterpret_cast<LPARAM>(&walk));
    // MDI children are not top-level, so EnumWindows misses them and they are enumerated under the
    // MDI client.
    if (!walk.stopped && theMdiMode && mdiClientWindow())
        EnumChildWindows(mdiClientWindow(), &Walk::each, reinterpret_cast<LPARAM>(&walk));
    return !walk.stopped;
}

}  // namespace rt
