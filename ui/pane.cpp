/*
 * Keeps the pane tree and the global pane state: focus, mouse capture, the current drawing pane
 * and the shared palette. Constructing a pane links it at the end of its parent's child list.
 * Close closes the children first, clears the global references and calls Destroy, which runs
 * Teardown and deletes the pane unless PaneGuards still count it in keepers_. Guards form a stack:
 * clearPaneGuards nulls their pane pointers so dispatch code can see that a pane is gone, and the
 * last guard to release deletes the memory. Native children carry the "KXInstance" property so
 * FromNativeControl can map a handle back to its pane.
 */
#include "ui/pane.h"

#include "ui/window_pane.h"

namespace rt {
namespace {
// Head of the stack of live guards, newest first.
PaneGuard* guardList = nullptr;
Pane* theFocusPane = nullptr;
Pane* theCapturePane = nullptr;
Pane* theDrawingPane = nullptr;
HPALETTE thePalette = nullptr;
// Must match the property name used by NativeControlPane, because both read and write the same
// window property.
constexpr const char* kInstanceProperty = "KXInstance";
}  // namespace

void PaneOwner::GetBounds(Pane* pane, PaneBounds& out) { out = pane->bounds; }

// ---- guards ----
PaneGuard::PaneGuard(Pane* pane) : FrameCleanup(&PaneGuard::Abandon), next_(guardList), pane_(pane), held_(pane) {
    guardList = this;
    if (pane) {
        ++pane->keepers_;
        if (!pane->Alive()) pane_ = nullptr;
    }
}
void PaneGuard::Abandon(FrameCleanup* self) { static_cast<PaneGuard*>(self)->Release(); }
// Example: Destroy ran while two guards were held, so keepers_ is 2. The first release takes it to
// 1, and the second takes it to 0 and deletes the pane.
void PaneGuard::Release() {
    // Reverse order of creation: this is the head.
    if (guardList == this) guardList = next_;
    if (held_ && --held_->keepers_ == 0 && !held_->Alive()) delete held_;
}
// Only pane_ is cleared; held_ stays set, so the memory remains until each guard releases.
void clearPaneGuards(Pane* pane) {
    for (PaneGuard* g = guardList; g; g = g->next_)
        if (g->pane_ == pane) g->pane_ = nullptr;
}

// ---- globals ----
Pane* focusPane() { return theFocusPane; }
void setFocusPane(Pane* pane) {
    if (pane == theFocusPane) return;
    Pane* old = theFocusPane;
    // Cleared before LoseFocus, so code running in that handler sees no focus pane.
    theFocusPane = nullptr;
    if (old) {
        PaneGuard guard(pane);
        old->LoseFocus();
        // The focus stays empty when the old pane's handler closed the new one.
        if (pane && !guard) return;  // the new pane vanished in the handler
    }
    theFocusPane = pane;
    if (pane) pane->TakeFocus();
}
Pane* mouseCapturePane() { return theCapturePane; }
void setMouseCapturePane(Pane* pane) {
    // Capture is taken on the top window's handle, since drawn panes have none of their own.
    theCapturePane = pane;
    if (pane) {
        WindowPane* w = pane->TopWindow();
        if (w && w->hwnd) SetCapture(w->hwnd);
    } else if (GetCapture()) {
        ReleaseCapture();
    }
}
void mouseCaptureChanged(HWND window, HWND newCapture) {
    if (!theCapturePane) return;
    WindowPane* w = theCapturePane->TopWindow();
    HWND mine = w ? w->hwnd : nullptr;
    // Example: the capture pane's window gets WM_CAPTURECHANGED with another window as the new
    // capture, so the drag ends; a message naming its own window leaves the capture pane set.
    if (window == mine && newCapture != mine) theCapturePane = nullptr;
}
Pane* currentDrawingPane() { return theDrawingPane; }
void setCurrentDrawingPane(Pane* pane) { theDrawingPane = pane; }

HPALETTE sharedPalette() {
    if (thePalette) return thePalette;
    // Lays out LOGPALETTE with 216 inline entries, so the cast below is valid.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[216];
    } lp{0x300, 216, {}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                lp.entries[36 * i + 6 * j + k] = {BYTE(51 * i), BYTE(51 * j), BYTE(51 * k), 0};
    thePalette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    return thePalette;
}

// ---- Pane ----
Pane::Pane(Pane* parentPane, const PaneBounds& b) : bounds(b), width(b.width()), height(b.height()) {
    // AddChild also sets parentVisible from the parent's Shown().
    if (parentPane) parentPane->AddChild(this);
}

Pane::~Pane() = default;

void Pane::Teardown() {
    if (hwnd) {
        // Only controls that are not subclassed get here with a handle: their
        // messages do not need the property on the way down.
        RemovePropA(hwnd, kInstanceProperty);
        HWND h = hwnd;
        hwnd = nullptr;
        DestroyWindow(h);
    }
    clearPaneGuards(this);
    if (theFocusPane == this) theFocusPane = nullptr;
    if (theCapturePane == this) theCapturePane = nullptr;
    if (theDrawingPane == this) theDrawingPane = nullptr;
    if (parent) parent->RemoveChild(this);
    // Children that were not closed first are orphaned, not left dangling.
    for (Pane* c = firstChild; c; c = c->nextSibling) c->parent = nullptr;
    firstChild = nullptr;
    strAssign(&helpText, nullptr);
    strAssign(&disabledHelpText, nullptr);
}

void Pane::AddChild(Pane* child) {
    child->parent = this;
    child->nextSibling = nullptr;
    Pane** link = &firstChild;
    while (*link) link = &(*link)->nextSibling;
    *link = child;
    // Appending walks the whole list, which keeps creation order; the last child is frontmost.
    child->parentVisible = Shown();
}

void Pane::RemoveChild(Pane* child) {
    for (Pane** link = &firstChild; *link; link = &(*link)->nextSibling)
        if (*link == child) {
            *link = child->nextSibling;
            break;
        }
    // The parent and sibling links are cleared even when child was not in the list.
    child->parent = nullptr;
    child->nextSibling = nullptr;
}

WindowPane* Pane::TopWindow() {
    Pane* p = this;
    while (p->parent) p = p->parent;
    // Null for a pane whose root is not a window, such as a detached or orphaned pane.
    return p->IsWindowPane() ? static_cast<WindowPane*>(p) : nullptr;
}

RECT Pane::ToNativeParent(const PaneBounds& b) {
    RECT r = b.rect();
    // Native children of panes without a handle live in the window's client
    // area, whose coordinates are window coordinates; a native parent pane
    // shifts them by its own origin.
    for (Pane* p = parent; p && !p->IsWindowPane(); p = p->parent)
        if (p->hwnd) {
            // Example: a pane at left 110, top 50 inside a native pane at left 100, top 40 gets a
            // rectangle starting at 10, 10. Only the nearest native ancestor below the window
            // counts.
            OffsetRect(&r, -p->bounds.left, -p->bounds.top);
            break;
        }
    return r;
}

HWND Pane::CreateNativeChild(const char* className, const char* text, DWORD style, DWORD exStyle) {
    HWND parentHandle = nullptr;
    for (Pane* p = parent; p; p = p->parent)
        if (p->hwnd) {
            parentHandle = p->hwnd;
            break;
        }
    // With no native ancestor, nothing is made and hwnd stays as it was.
    if (!parentHandle) return nullptr;
    RECT r = ToNativeParent(bounds);
    if (Shown()) style |= WS_VISIBLE;
    hwnd = CreateWindowExA(exStyle, className, text ? text : "", style | WS_CHILD, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parentHandle, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
    if (hwnd) {
        SetPropA(hwnd, kInstanceProperty, this);
        // A "KX_Pane" window also keeps its pane in window extra slot 0.
        if (lstrcmpiA(className, "KX_Pane") == 0) SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(this));
    }
    return hwnd;
}

Pane* Pane::FromNativeControl(HWND handle) {
    return handle ? static_cast<Pane*>(GetPropA(handle, kInstanceProperty)) : nullptr;
}

void Pane::Destroy() {
    // Makes Destroy idempotent; closing is set before Teardown so Invalidate and subclassed
    // messages do nothing during the teardown.
    if (destroyed_) return;
    destroyed_ = true;
    closing = true;
    // Guards taken by messages that the teardown itself sends (WM_DESTROY
    // and the like) must not delete the pane under it.
    ++keepers_;
    Teardown();
    if (--keepers_ == 0) delete this;
}

void Pane::DrawEnter() {
    // An owner that takes the hook (a containing Canvas) stops the walk up to the parent.
    if (owner && owner->ParentDrawEnter()) return;
    if (parent) parent->DrawEnter();
}
void Pane::DrawSetup() {}
void Pane::DrawLeave() {
    if (owner && owner->ParentDrawLeave()) return;
    if (parent) parent->DrawLeave();
}
void Pane::DrawContent(void*) {}
bool Pane::Query1() { return true; }
bool Pane::MouseDown(int, int, int) { return false; }

bool Pane::RouteMouseDown(int x, int y, int modifiers) {
    // Frontmost first: later children lie above earlier ones.
    Pane* hits[256];
    int n = 0;
    // At most 256 hit children are tried; any beyond that are ignored.
    for (Pane* c = firstChild; c && n < 256; c = c->nextSibling)
        if (c->Shown() && c->bounds.contains(x, y)) hits[n++] = c;
    while (n > 0) {
        PaneGuard guard(this);
        if (hits[--n]->MouseDown(x, y, modifiers)) return true;
        // A handler that closed this pane ends the routing and counts as handled.
        if (!guard) return true;
    }
    return false;
}

void Pane::MouseDrag(int, int) {}
void Pane::MouseMove(int x, int y) {
    for (Pane* c = firstChild; c; c = c->nextSibling)
        if (c->Shown() && c->bounds.contains(x, y)) c->MouseMove(x, y);
}
void Pane::MouseUp(int, int) {}

void Pane::Erase() {
    WindowPane* w = TopWindow();
    if (!w || !w->hwnd) return;
    HDC hdc = dc ? dc : GetDC(w->hwnd);
    COLORREF colour;
    // The colour comes from the pane, then the window, then the button face colour.
    if (!GetBackgroundColour(colour) && !(w && w->GetBackgroundColour(colour))) colour = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = bounds.rect();
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
    if (!dc) ReleaseDC(w->hwnd, hdc);
}

bool Pane::GetBackgroundColour(COLORREF&) { return false; }

void Pane::BeginDrawing() {
    if (dc) return;
    WindowPane* w = TopWindow();
    HWND h = hwnd ? hwnd : (w ? w->hwnd : nullptr);
    // Nested calls keep the first DC; EndDrawing picks the same handle to release it.
    if (h) dc = GetDC(h);
}
void Pane::EndDrawing() {
    if (!dc) return;
    WindowPane* w = TopWindow();
    HWND h = hwnd ? hwnd : (w ? w->hwnd : nullptr);
    ReleaseDC(h, dc);
    dc = nullptr;
}

void Pane::Broadcast(int32_t value) {
    for (Pane* c = firstChild; c; c = c->nextSibling) c->Broadcast(value);
}
bool Pane::IsPushButton() { return false; }
void Pane::LoseFocus() {}
void Pane::TakeFocus() {}
bool Pane::CanTakeFocus() { return false; }

bool Pane::SetBounds(const PaneBounds& b, bool redraw) {
    setCurrentDrawingPane(this);
    // The drawing pane is set even when nothing changes; invalidating before and after the change
    // repaints both the old area and the new one.
    if (b == bounds) return true;
    if (redraw) Invalidate();
    bounds = b;
    width = b.width();
    height = b.height();
    if (redraw) Invalidate();
    if (hwnd) {
        RECT r = ToNativeParent(b);
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, redraw);
    }
    return false;
}

bool Pane::KeyDown(int, int, int) { return false; }
bool Pane::CommandKey(int key, int unused, int modifiers) {
    // Bubbles up to the root, which returns false.
    return parent ? parent->CommandKey(key, unused, modifiers) : false;
}
void Pane::WillTakeFocus() {}

bool Pane::StateChanged(int32_t state) {
    switch (state) {
    case kStateEnable: SetEnabled(true, true); return true;
    case kStateDisable: SetEnabled(false, true); return true;
    case kStateShow: SetVisible(true); return true;
    case kStateHide: SetVisible(false); return true;
    case kStateWindowActivated:
    case kStateWindowDeactivated:
        // Activation goes to every descendant; show and hide act only on this pane and reach
        // children through SetParentVisible.
        for (Pane* c = firstChild; c; c = c->nextSibling) c->StateChanged(state);
        return true;
    default: return false;
    }
}

void Pane::Idle() {}
void Pane::Hook1() {}
void Pane::Uncheck() {}

bool Pane::AdjustCursor(int x, int y) {
    // A pane's own cursor beats its children's.
    if (cursor) {
        SetCursor(cursor);
        return true;
    }
    for (Pane* c = firstChild; c; c = c->nextSibling)
        if (c->Shown() && c->bounds.contains(x, y) && c->AdjustCursor(x, y)) return true;
    return false;
}

void Pane::Invalidate() {
    if (closing) return;
    // A native control repaints its own whole handle, a window its whole client area, and a drawn
    // pane its bounds in the window.
    if (hwnd && !IsWindowPane()) {
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    WindowPane* w = TopWindow();
    if (!w || !w->hwnd) return;
    if (w == this) {
        InvalidateRect(hwnd, nullptr, TRUE);
    } else {
        RECT r = bounds.rect();
        InvalidateRect(w->hwnd, &r, TRUE);
    }
}

void Pane::EnableMenuItems(Pane* origin) {
    if (parent) parent->EnableMenuItems(origin);
}
bool Pane::Hook2(int32_t value) { return parent ? parent->Hook2(value) : false; }
bool Pane::MenuCommand(void*) { return false; }

void Pane::Close() {
    // Children first; each unlinks itself.
    while (firstChild) firstChild->Close();
    closing = true;
    if (owner) {
        PaneOwner* o = owner;
        // Cleared before Release so that closing again does not release the owner twice.
        owner = nullptr;
        o->Release();
    }
    if (theCapturePane == this) setMouseCapturePane(nullptr);
    // The focus is dropped without calling LoseFocus, while capture is released through
    // setMouseCapturePane so the OS capture goes too.
    if (theFocusPane == this) theFocusPane = nullptr;
    if (theDrawingPane == this) {
        EndDrawing();
        theDrawingPane = nullptr;
    }
    if (WindowPane* w = TopWindow(); w && w->lastFocusedPane == this) w->lastFocusedPane = nullptr;
    Destroy();
}

bool Pane::Query2() { return false; }
Pane* Pane::Self() { return this; }

void Pane::SetEnabled(bool e, bool redraw) {
    if (e == enabled) return;
    enabled = e;
    if (hwnd && !IsWindowPane()) EnableWindow(hwnd, e);
    if (redraw && !frozen) Invalidate();
    if (!e && theFocusPane == this) {
        // Disabling the focus pane moves the focus through setFocusPane, so LoseFocus runs.
        setFocusPane(nullptr);
        if (WindowPane* w = TopWindow(); w && w->lastFocusedPane == this) w->lastFocusedPane = nullptr;
    }
}

void Pane::SetVisible(bool v) {
    bool before = Shown();
    visible = v;
    // Example: with parentVisible false, toggling visible leaves Shown() false and nothing
    // happens.
    if (Shown() != before) VisibilityChanged(Shown());
}

void Pane::SetParentVisible(bool v) {
    bool before = Shown();
    parentVisible = v;
    if (Shown() != before) VisibilityChanged(Shown());
}

void Pane::VisibilityChanged(bool shown) {
    Invalidate();
    if (hwnd) ShowWindow(hwnd, shown ? SW_SHOW : SW_HIDE);
    if (!shown && theFocusPane == this) setFocusPane(nullptr);
    // Children react only when their own Shown() changes.
    for (Pane* c = firstChild; c; c = c->nextSibling) c->SetParentVisible(shown);
}

Pane* Pane::GetDefaultButton() {
    // Depth-first search in child order; the first match wins.
    for (Pane* c = firstChild; c; c = c->nextSibling)
        if (Pane* b = c->GetDefaultButton()) return b;
    return nullptr;
}
Pane* Pane::GetCancelButton() {
    for (Pane* c = firstChild; c; c = c->nextSibling)
        if (Pane* b = c->GetCancelButton()) return b;
    return nullptr;
}
void Pane::Push() {}

bool Pane::ForEachLeaf(LeafVisitor visitor, void* user) {
    // Only leaves are visited; a false result stops the walk and is passed up.
    if (!firstChild) return visitor(this, user);
    for (Pane* c = firstChild; c; c = c->nextSibling)
        if (!c->ForEachLeaf(visitor, user)) return false;
    return true;
}

HWND Pane::NativeHandle() { return nullptr; }
bool Pane::Query3() { return false; }
bool Pane::Query4() { return false; }
void Pane::DrawInto(void* state) {
    for (Pane* c = firstChild; c; c = c->nextSibling)
        if (c->Shown()) c->DrawInto(state);
}
void Pane::Hook3() {}

LRESULT Pane::Command(int) { return 0; }
LRESULT Pane::Notify(NMHDR*) { return 0; }
void Pane::Scroll(int, int) {}
void Pane::DrawItem(DRAWITEMSTRUCT*) {}
bool Pane::WantsKey(int) { return false; }
bool Pane::MouseWheel(int) { return false; }

}  // namespace rt
