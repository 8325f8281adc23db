// What the message loop runs before it dispatches a message: mouse tracking
// (enter, exit and move events as the cursor moves), the key translation of
// the focused pane and its window (Tab, Return, Escape), and the cursor rule.
#pragma once

#include <windows.h>

#include "ui/window_pane.h"

namespace rt {

// The cursor is at this screen point (it moved since the last call).
void trackMouse(POINT cursor);
// True when the key translation consumed the message.
bool translateKey(MSG& message);
// WM_SETCURSOR over a window's client area.
void applyCursorRule(WindowPane* window);
// Key code for the focused pane: page, home, end and vertical arrow keys
// become the codes panes expect; everything else passes unchanged.
int translateKeyCode(int virtualKey);
// Gives pane the focus as keyboard navigation and RuntimeSetFocus do: it
// becomes its window's last focused pane and takes the focus at once only
// when the window is active.
void focusPaneInWindow(Pane* pane);

}  // namespace rt
