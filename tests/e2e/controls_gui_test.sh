#!/bin/sh
# Native controls as a user meets them, on the virtual display: clicks and
# keys raise "Action", "Change" and "ValueChanged"; Tab moves the focus in
# creation order; Return pushes the default button and Escape the cancel
# button; a timer fills a progress bar. The image traces every event with what
# it read back from the control (trace.log, lines ended by carriage returns).
#   controls_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
. "$(dirname "$0")/gui_session.sh"
# Nothing new in the trace for a moment.
expect_quiet() {
    sleep 0.3
    [ "$(lines | wc -l)" -le "$seen" ] || fail "unexpected: $(lines | tail -n +$((seen + 1)) | tr '\n' '|')"
}
win=""
# Client coordinates of the window (the runtime draws no frame of its own on a
# display without a window manager, so the X window's origin is the client's).
click() { xdotool mousemove --window "$win" "$1" "$2" click 1 || fail "click $1 $2"; }
key() { xdotool windowfocus --sync "$win" key --clearmodifiers "$@" || fail "key $*"; }

expect "run: started"
win=$(xdotool search --sync --name ControlsMain | head -1)
[ -n "$win" ] || fail "no window"

# Clicks.
click 50 22;  expect "Action OK"
click 230 22; expect "Action Other"
click 20 60;  expect "Action Check 1"
# A second click on the same spot, late enough not to make a double click.
sleep 0.6
click 20 60;  expect "Action Check 0"
click 90 90;  expect "Action B 1"
# Clicking the checked radio button again raises Action and leaves it checked.
sleep 0.6
click 90 90;  expect "Action B 1"

# The scroll bar: its right arrow steps by the line step, the track right of
# the thumb by the page step.
click 203 159; expect "ValueChanged 1"
click 150 159; expect "ValueChanged 6"

# The pop-up menu: open it with a click, pick the second row of its list.
click 60 122
sleep 0.3
click 28 153; expect "Change green 1"

# Tab from the OK button: Cancel, Other, then the check box (space toggles it).
click 50 22; expect "Action OK"
key Tab Tab space; expect "Action Other"
key Tab space; expect "Action Check 1"
# Tab stops only at the checked radio button (B), then reaches the popup.
key Tab space; expect "Action B 1"

# Return pushes the default button when the focus is on no push button;
# Escape the cancel button.
key Return; expect "Action OK"
key Escape; expect "Action Cancel"
# With the focus on a push button, Return pushes that one.
click 230 22; expect "Action Other"
key Return; expect "Action Other"

# T starts the timer; it fills the bar in steps of 10 and stops itself.
key T
for v in 10 20 30 40 50 60 70 80 90 100; do expect "progress $v"; done
expect "timer: stopped"
expect_quiet
echo "PASS"
