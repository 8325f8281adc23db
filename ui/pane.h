// Panes: the native peers of windows and controls.
//
// A pane covers a rectangle in the client coordinates of its top-level window.
// Panes form a tree (parent, first child, next sibling in creation order); a
// pane either owns a native child window (native handle) or is drawn by its
// window (no handle). The application object that a pane serves is reached
// through its PaneOwner (controls) or directly (windows, see window_pane.h).
//
// Everything here runs on the GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/frame_cleanup.h"
#include "object/object.h"

namespace rt {

class Pane;
class WindowPane;

// Four signed 16-bit values, in this order.
struct PaneBounds {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PaneBounds&) const = default;
    RECT rect() const { return RECT{left, top, right, bottom}; }
    static PaneBounds of(const RECT& r) {
        return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
    }
};

// The adaptor through which a pane reaches its application object. The
// default adaptor (window instantiation) forwards the drawing-port hooks to
// the pane of a containing Canvas, else declines.
class PaneOwner {
public:
    virtual void Release() = 0;  // the pane closes; the owner deletes itself
    virtual bool ParentDrawEnter() { return false; }
    virtual bool ParentDrawLeave() { return false; }
    // The pane's bounds, adjusted for a containing Canvas.
    virtual void GetBounds(Pane* pane, PaneBounds& out);
    // The application object (borrowed).
    virtual ObjectInstance* Object() = 0;

protected:
    virtual ~PaneOwner() = default;
};

// Visitor of ForEachLeaf: false stops the walk.
using LeafVisitor = bool (*)(Pane* leaf, void* user);

// StateChanged codes.
enum PaneState : int32_t {
    kStateEnable = 5,
    kStateDisable = 6,
    kStateShow = 7,
    kStateHide = 8,
    kStateWindowActivated = 1000,
    kStateWindowDeactivated = 1001,
};

// Modifier bits of mouse and key operations.
constexpr int32_t kModifierShift = 1;
constexpr int32_t kModifierControl = 2;

class Pane {
public:
    // A pane inside parent (null for a top-level window) at bounds, linked at
    // the end of the parent's child list. No native handle yet: controls make
    // theirs with CreateNativeChild.
    Pane(Pane* parent, const PaneBounds& bounds);
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // ---- virtual operations, in slot order ----
    virtual void DrawEnter();
    virtual void DrawSetup();
    virtual void DrawLeave();
    virtual void DrawContent(void* graphicsState);
    virtual ~Pane();
    virtual bool Query1();
    virtual bool MouseDown(int x, int y, int modifiers);
    virtual bool RouteMouseDown(int x, int y, int modifiers);
    virtual void MouseDrag(int x, int y);
    virtual void MouseMove(int x, int y);
    virtual void MouseUp(int x, int y);
    virtual void Erase();
    virtual bool GetBackgroundColour(COLORREF& colour);
    virtual void BeginDrawing();
    virtual void EndDrawing();
    virtual void Broadcast(int32_t value);
    virtual bool IsPushButton();
    virtual void LoseFocus();
    virtual void TakeFocus();
    virtual bool CanTakeFocus();
    // True when the bounds were already these (nothing changed).
    virtual bool SetBounds(const PaneBounds& bounds, bool redraw);
    virtual bool KeyDown(int key, int unused, int modifiers);
    virtual bool CommandKey(int key, int unused, int modifiers);
    virtual void WillTakeFocus();
    virtual bool StateChanged(int32_t state);
    virtual void Idle();
    virtual void Hook1();
    virtual void Uncheck();
    virtual bool AdjustCursor(int x, int y);
    virtual void Invalidate();
    virtual void EnableMenuItems(Pane* origin);
    virtual bool Hook2(int32_t value);
    virtual bool MenuCommand(void* menuItem);
    virtual void Close();
    virtual bool Query2();
    virtual Pane* Self();
    virtual void SetEnabled(bool enabled, bool redraw);
    virtual void SetVisible(bool visible);
    virtual void SetParentVisible(bool visible);
    virtual void VisibilityChanged(bool shown);
    virtual Pane* GetDefaultButton();
    virtual Pane* GetCancelButton();
    virtual void Push();
    virtual bool ForEachLeaf(LeafVisitor visitor, void* user);
    virtual HWND NativeHandle();
    virtual bool Query3();
    virtual bool Query4();
    virtual void DrawInto(void* graphicsState);
    virtual void Hook3();

    // ---- native control notifications (the "KXInstance" property of a
    // native child handle holds its pane) ----
    // WM_COMMAND from the control: the notification code.
    virtual LRESULT Command(int notificationCode);
    // WM_NOTIFY from the control.
    virtual LRESULT Notify(NMHDR* header);
    // WM_HSCROLL / WM_VSCROLL from a scroll bar: the scroll code.
    virtual void Scroll(int scrollCode, int position);
    // WM_DRAWITEM of an owner-drawn button.
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    // True when the focus pane's native control handles this key (a virtual
    // key code) itself just now: key translation then leaves it to the
    // control instead of moving the focus or pushing a default or cancel
    // button (Return in a multi-line field, keys in an open drop-down).
    virtual bool WantsKey(int virtualKey);
    // WM_MOUSEWHEEL on the pane's window (delta in WHEEL_DELTA units): true
    // when the pane scrolled.
    virtual bool MouseWheel(int delta);

    // ---- helpers ----
    // The top-level window this pane is in (itself for a window).
    WindowPane* TopWindow();
    virtual bool IsWindowPane() const { return false; }
    // Shown: visible and parent visible.
    bool Shown() const { return visible && parentVisible; }
    // Creates the native child control of this pane in the top-level
    // window's native window, at the pane's bounds, and tags it with the
    // "KXInstance" property. Returns the handle (null on failure).
    HWND CreateNativeChild(const char* className, const char* text, DWORD style, DWORD exStyle = 0);
    // Rectangle converted from window coordinates to the native parent's.
    RECT ToNativeParent(const PaneBounds& b);
    // The application object (through the owner), or nil.
    ObjectInstance* OwnerObject() { return owner ? owner->Object() : nullptr; }
    void SetOwner(PaneOwner* o) { owner = o; }
    // The pane stored in a native handle's "KXInstance" property, or null.
    static Pane* FromNativeControl(HWND handle);
    // False once the pane has been destroyed; its memory lives on while a
    // PaneGuard still holds it, so code that ran an event handler can ask.
    bool Alive() const { return !destroyed_; }

    // ---- fields ----
    PaneOwner* owner = nullptr;
    PaneBounds bounds;
    int32_t width = 0;
    int32_t height = 0;
    Pane* parent = nullptr;
    Pane* nextSibling = nullptr;
    bool visible = true;
    bool parentVisible = true;
    bool enabled = true;
    bool closing = false;
    bool frozen = false;  // redraws are suppressed
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    HCURSOR cursor = nullptr;
    Pane* firstChild = nullptr;
    int32_t tabPanelIndex = -1;
    StringValue* helpText = nullptr;          // kept, unused on this platform
    StringValue* disabledHelpText = nullptr;  // kept, unused on this platform

protected:
    // Tears the pane down (Teardown) and deletes it, or, while a PaneGuard
    // holds it, leaves the deleting to the last guard.
    void Destroy();
    // Releases what the pane holds: its native handle, its place in the tree
    // and in the global state. Overrides release their own part first and
    // then call their base. Runs once, before the memory goes.
    virtual void Teardown();
    void AddChild(Pane* child);
    void RemoveChild(Pane* child);

private:
    friend class PaneGuard;
    int32_t keepers_ = 0;  // PaneGuards that hold this pane
    bool destroyed_ = false;
};

// Pane guards: a function that calls out to application code pushes a guard
// for each pane it keeps using; destroying a pane clears the guards that point
// at it. Guards are removed in reverse order of creation.
//
// The rule of the whole event path: every dispatch of a message or of a
// loop step to a pane (window procedures, control notifications, key
// translation, mouse tracking) holds a guard on that pane for as long as it
// runs, so a handler that closes the window only tears the pane down; its
// memory goes when the last guard is removed. Code that runs after a handler
// checks the guard (or Alive()) before it uses the pane again.
class PaneGuard : private FrameCleanup {
public:
    explicit PaneGuard(Pane* pane);
    ~PaneGuard() { Release(); }
    PaneGuard(const PaneGuard&) = delete;
    PaneGuard& operator=(const PaneGuard&) = delete;
    Pane* get() const { return pane_; }
    explicit operator bool() const { return pane_ != nullptr; }

private:
    friend void clearPaneGuards(Pane*);
    // Leaves the guard list; deletes a destroyed pane that nothing else holds.
    void Release();
    static void Abandon(FrameCleanup* self);
    PaneGuard* next_;
    Pane* pane_;  // null once the pane is destroyed
    Pane* held_;  // the pane whose memory this guard keeps
};
void clearPaneGuards(Pane* pane);

// ---- global state of panes ----
Pane* focusPane();
// Moves the focus (LoseFocus on the old, TakeFocus on the new); nothing when
// pane is already the focus pane. Null removes the focus.
void setFocusPane(Pane* pane);
Pane* mouseCapturePane();
void setMouseCapturePane(Pane* pane);  // null releases; SetCapture/ReleaseCapture
// WM_CAPTURECHANGED reached window: when the mouse went to a window other than
// the capture pane's, no pane drags any more.
void mouseCaptureChanged(HWND window, HWND newCapture);
Pane* currentDrawingPane();
void setCurrentDrawingPane(Pane* pane);
// The shared 6x6x6 palette, made on first use.
HPALETTE sharedPalette();

}  // namespace rt
