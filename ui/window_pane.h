// Top-level window peers: WindowPane (a native "KXWindow" or MDI child) and
// ProjectWindowPane, the peer of a window built from a compiled description,
// which raises the window's events and lays out controls locked to its edges.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "object/object.h"
#include "object/string_value.h"
#include "ui/pane.h"

namespace rt {

// Frame kinds 0..9; a larger kind is treated as 0.
constexpr int kFrameKindCount = 10;
bool frameKindIsModal(int frameKind);

struct WindowStyle {
    DWORD style = 0;
    DWORD exStyle = 0;
    bool modal = false;
    bool resizable = false;
};
WindowStyle windowStyleFor(int frameKind, bool closeBox, bool growIcon, bool zoomIcon);

class WindowPane : public Pane {
public:
    // bounds: the client rectangle on screen. Creates the native window
    // (hidden) and inserts the pane at the head of the window list.
    WindowPane(StringValue* title, const PaneBounds& bounds, int frameKind, bool closeBox,
               ObjectInstance* window, bool growIcon, bool zoomIcon);

    // Pane operations with window behaviour.
    bool GetBackgroundColour(COLORREF& colour) override;
    // The window's BackColor when HasBackColor is true: false otherwise.
    bool OwnBackgroundColour(COLORREF& colour);
    // A brush of that colour, kept while the window lives (null without one).
    HBRUSH OwnBackgroundBrush();
    bool CommandKey(int key, int unused, int modifiers) override;
    bool IsWindowPane() const override { return true; }
    void Close() override;
    // Destroys the pane without the closing events (the shutdown's last resort).
    void Discard() { Destroy(); }

    // Appended window operations.
    virtual void Paint();
    virtual void Activate();
    virtual void Deactivate();
    virtual void MouseEnter();
    virtual void MouseExit();
    virtual void Moved();
    virtual void Resized();
    virtual void ConstrainSize(MINMAXINFO* info);
    virtual void CancelClose();

    void Show();  // mark shown, SW_SHOW
    void Hide();  // if shown: SW_HIDE, mark not shown
    void SetTitle(StringValue* title);
    // Re-reads the native client rectangle on screen into windowBounds.
    void ReadNativeBounds();
    // Moves the native window when its client rectangle differs from
    // windowBounds; shows it when it is meant to be shown.
    void SyncNative();
    // Named values ("RuntimeViewWindow" = 1 marks described windows).
    void SetNamedValue(const char* name, int32_t value);
    int32_t NamedValue(const char* name) const;
    // The client area in client coordinates of itself: 0,0,height,width.
    void SetClientSize(int w, int h);

    // ---- fields ----
    ObjectInstance* applicationWindow = nullptr;  // the Window object (a reference while open)
    WindowPane* nextWindow = nullptr;
    uint8_t frameKind = 0;
    PaneBounds windowBounds;  // the client rectangle on screen
    bool shown = false;
    bool resizable = false;
    bool active = false;
    bool modal = false;
    bool mdiChild = false;
    bool sizeChangedByProgram = false;  // next position check calls Resized
    uint32_t backgroundColour = 0xFFFFFF;  // RGB integer: red in bits 16 to 23
    bool backgroundColourSet = false;
    bool* closedFlag = nullptr;
    ObjectInstance** resultSlot = nullptr;
    Pane* lastFocusedPane = nullptr;
    std::vector<std::pair<std::string, int32_t>> namedValues;
    StringValue* title = nullptr;

protected:
    void Teardown() override;
    HBRUSH backgroundBrush_ = nullptr;
    COLORREF backgroundBrushColour_ = 0;
    // Base activation / deactivation (focus restore, broadcasts).
    void ActivateBase();
    void DeactivateBase();
};

class ProjectWindowPane : public WindowPane {
public:
    using WindowPane::WindowPane;

    void DrawContent(void* graphicsState) override;
    bool MouseDown(int x, int y, int modifiers) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;
    bool KeyDown(int key, int unused, int modifiers) override;
    void Close() override;

    void Activate() override;
    void Deactivate() override;
    void MouseEnter() override;
    void MouseExit() override;
    void Moved() override;
    void Resized() override;
    void CancelClose() override;

    // The lock-edge layout of the controls for a size change of dw, dh.
    void LayoutLockedControls(int dw, int dh);
};

// ---- the window list and global window state ----
WindowPane* firstWindow();  // newest first, via nextWindow
// Brings every window's native position and visibility up to date.
void syncAllWindows();
// The window pane of a native top-level (or MDI child) handle, or null.
WindowPane* windowPaneOf(HWND handle);
// The newest modal window's handle, or null.
HWND frontModalWindow();
bool modalWindowUp();
// Drops a handle from the modal stack (its native window is being destroyed).
void forgetModalWindow(HWND handle);
// The menu-bar window (null in MDI mode).
WindowPane* menuBarWindow();
// The window under the mouse (mouse tracking).
WindowPane* mouseInsideWindow();
void setMouseInsideWindow(WindowPane* window);

// Windows built from a description, in order of creation.
const std::vector<WindowPane*>& describedWindows();
void addDescribedWindow(WindowPane* window);

// MDI.
bool mdiMode();
void setMdiMode(bool on);
HWND mdiClientWindow();
HWND createMdiFrame(const char* title, int width, int height);

// Registers "KXWindow" and "KX_Pane" (and, in MDI mode, the MDI classes).
void registerWindowClasses();

// Visits every runtime window (EnumWindows, then the MDI children); false when
// the visitor stopped the walk.
using WindowVisitor = bool (*)(ObjectInstance* window, void* user);
bool visitAllWindows(WindowVisitor visitor, void* user);

// One pass of the runtime's message loop, for modal waits.
void runModalPass();

}  // namespace rt

namespace rt {
// What the menu layer provides to windows: the menu bar to attach to the
// menu-bar window or MDI frame, menu commands (WM_COMMAND without a control)
// and the enabling of menu items (WM_INITMENU). Empty hooks: no menus.
struct MenuHooks {
    HMENU (*menuBar)() = nullptr;
    void (*menuCommand)(WindowPane* window, int commandId) = nullptr;
    void (*enableMenuItems)(WindowPane* window) = nullptr;
    // Control plus key (a virtual key code) for the window: true when a menu
    // item's command key matched (its command ran if the item was enabled).
    bool (*commandKey)(WindowPane* window, int virtualKey, int modifiers) = nullptr;
};
MenuHooks& menuHooks();

// What the drawing layer provides: a new Graphics object for a pane's
// graphics state (new reference), the drawing of a picture object at a point
// (the Backdrop), and the window's movie players (Paint, messages).
struct PaintHooks {
    ObjectInstance* (*newGraphics)(Pane* pane, void* graphicsState) = nullptr;
    void* (*newGraphicsState)(Pane* pane, HDC dc) = nullptr;
    void (*disposeGraphicsState)(void* state) = nullptr;
    void (*drawPicture)(void* graphicsState, ObjectInstance* picture, int x, int y) = nullptr;
    // The cursor handle a MouseCursor object holds.
    HCURSOR (*cursorHandle)(ObjectInstance* mouseCursor) = nullptr;
};
PaintHooks& paintHooks();

// The application's global cursor (set through the application's MouseCursor
// property), or null.
using GlobalCursorProvider = HCURSOR (*)();
void setGlobalCursorProvider(GlobalCursorProvider provider);
HCURSOR globalCursor();
}  // namespace rt
