#!/bin/sh
# Handlers that raise while the application catches around the change that
# raised the event (the image's table: list, pop-up menu, check box, edit
# field, scroll bar, and the window's Resized raised by the event loop), 40
# times each: more than Wine's count of nested window procedures would survive
# if the exceptions jumped over its frames. After the caught exceptions the
# same change must raise the event again; then the user's own clicks and keys
# must reach every control, and the window must close and the run end without
# a fault, freed memory checked.
#   exceptions_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
GUI_HEAP_CHECK=1
. "$(dirname "$0")/gui_session.sh"

expect "run: started"
win=$(xdotool search --sync --onlyvisible --name '^RaiseMain$' | head -1)
[ -n "$win" ] || fail "no window"
at() { xdotool mousemove --window "$win" "$1" "$2" || fail "mousemove $*"; }
click() { at "$1" "$2"; xdotool click 1 || fail "click $1 $2"; }
key() { xdotool windowfocus --sync "$win" key --clearmodifiers "$@" || fail "key $*"; }

click 50 22
for event in Listbox.Change PopupMenu.Change CheckBox.Action EditField.TextChange ScrollBar.ValueChanged; do
    expect "raise $event"
    expect "caught $event"
    expect "event $event"
done
expect "raise Window.Resized"
expect "caught in run"
expect "event Window.Resized"

# The user's turn: each control still reports (values differ from the table's last).
click 40 170; expect "event Listbox.Change"
click 110 20; expect "event CheckBox.Action"
click 50 50; key x; expect "event EditField.TextChange"
click 18 84; expect "event ScrollBar.ValueChanged"
click 190 52; sleep 0.3; key Down; key Return; expect "event PopupMenu.Change"
xdotool windowsize "$win" 360 230 || fail "windowsize"
expect "event Window.Resized"

# Alt+F4 from the list, a pane of the window itself (a focused native control
# keeps the key to itself under Wine).
click 40 170; key alt+F4
expect "window: Close"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "still running after the window closed"
lines | grep -q "^not caught" && fail "an exception was not caught: $(lines | grep -m1 '^not caught')"
[ "$(lines | grep -c '^caught EditField.TextChange')" -eq 40 ] || fail "not every TextChange raise was caught"
grep -q . messages.txt 2>/dev/null && fail "messages: $(cat messages.txt)"
echo "PASS"
