#!/bin/sh
# Handlers that close their own window, for every event the runtime raises on
# a window or a control: a key in the host window opens a victim armed for one
# case, xdotool raises the event, the handler closes the victim and the
# application goes on (the next case opens a new victim). The run ends when
# the host, the last window, closes.
#   closing_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
# A handler that closes its window must leave no use of a freed pane behind.
GUI_HEAP_CHECK=1
. "$(dirname "$0")/gui_session.sh"

host=""
victim=""
closed=0
at() { xdotool mousemove --window "$1" "$2" "$3" || fail "mousemove $*"; }
# Moves the pointer over the victim through these points, a moment apart.
glide() { while [ $# -ge 2 ]; do at "$victim" "$1" "$2"; sleep 0.1; shift 2; done; }
click() { at "$victim" "$1" "$2"; xdotool click 1 || fail "click $1 $2"; }
key() { xdotool windowfocus --sync "$victim" key --clearmodifiers "$@" || fail "key $*"; }
# Parks the pointer on the host, opens a victim armed for case NAME with KEY.
open_case() {
    at "$host" 100 40
    # A click activates the host (quicker than waiting for a focus change).
    xdotool click 1 key --clearmodifiers "$1" || fail "host key $1"
    expect "open $2"
    name=$2
}
# Finds the victim once it is on screen.
find_victim() {
    victim=$(timeout 10 xdotool search --sync --onlyvisible --name "^Victim $name\$" | head -1)
    [ -n "$victim" ] || fail "no victim for $name"
}
# The case's handler closed the victim and returned; nothing else closed it.
closed_by_handler() {
    expect "closing $name"
    expect "after $name"
    closed=$((closed + 1))
    for _ in $(seq 100); do
        [ "$(lines | grep -cx 'victim: Close')" -ge "$closed" ] && break
        sleep 0.05
    done
    [ "$(lines | grep -cx 'victim: Close')" -eq "$closed" ] || fail "$name: victim Close raised $(lines | grep -cx 'victim: Close') times, want $closed"
    kill -0 "$pid" 2>/dev/null || fail "$name: the application ended"
}

expect "run: started"
host=$(xdotool search --sync --name CloseHost | head -1)
[ -n "$host" ] || fail "no host window"

# Cases raised by opening the window alone.
open_case a Open; closed_by_handler
open_case b Activate; closed_by_handler
open_case m Paint; closed_by_handler
open_case z Timer.Action; closed_by_handler
open_case 2 Canvas.Paint; closed_by_handler

# The window's own events.
open_case c Deactivate; find_victim; at "$host" 100 40; xdotool click 1; closed_by_handler
open_case d Moved; find_victim; xdotool windowmove "$victim" 300 40; closed_by_handler
open_case e Resized; find_victim; xdotool windowsize "$victim" 320 230; closed_by_handler
open_case f MouseDown; find_victim; click 270 170; closed_by_handler
open_case g MouseUp; find_victim; click 270 170; closed_by_handler
open_case h MouseDrag; find_victim; at "$victim" 270 170; xdotool mousedown 1
glide 275 180 280 180 285 180; closed_by_handler; xdotool mouseup 1
open_case i MouseMove; find_victim; glide 270 170 275 175; closed_by_handler
open_case j MouseEnter; find_victim; glide 270 170 275 175; closed_by_handler
open_case k MouseExit; find_victim; glide 270 170 275 175; at "$host" 100 40; closed_by_handler
open_case l KeyDown; find_victim; key k; closed_by_handler
open_case n CancelClose; find_victim; key alt+F4; closed_by_handler
open_case o Close; find_victim; key alt+F4; closed_by_handler

# The controls' events.
open_case p PushButton.Action; find_victim; click 50 22; closed_by_handler
open_case q CheckBox.Action; find_victim; click 110 20; closed_by_handler
open_case r EditField.TextChange; find_victim; click 50 50; key x; closed_by_handler
open_case s EditField.KeyDown; find_victim; click 50 50; key y; closed_by_handler
open_case t EditField.LostFocus; find_victim; click 50 50; click 110 20; closed_by_handler
open_case 0 EditField.GotFocus; find_victim; click 50 50; closed_by_handler
open_case u PopupMenu.Change; find_victim; click 190 52; sleep 0.3; key Down; closed_by_handler
open_case v ScrollBar.ValueChanged; find_victim; click 153 84; closed_by_handler
open_case w Listbox.Change; find_victim; click 40 108; closed_by_handler
open_case 4 Listbox.GotFocus; find_victim; click 40 170; closed_by_handler
open_case 1 Listbox.KeyDown; find_victim; click 40 170; key k; closed_by_handler
open_case x Canvas.MouseDown; find_victim; click 190 120; closed_by_handler
open_case y Canvas.MouseUp; find_victim; click 190 120; closed_by_handler
open_case 3 PushButton.MouseEnter; find_victim; glide 50 22 52 24; closed_by_handler
open_case 5 PushButton.MouseExit; find_victim; glide 50 22 52 24 270 170; closed_by_handler

# The host is the last window: closing it ends the run.
xdotool windowfocus --sync "$host" key --clearmodifiers alt+F4 || fail "close host"
expect "run: ended"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "still running after the last window closed"
grep -q . messages.txt 2>/dev/null && fail "messages: $(cat messages.txt)"
echo "PASS"
