#!/bin/sh
# Canvases as a user meets them, on the virtual display: a canvas paints its
# backdrop and what its Paint handler draws, at its own place in the window;
# clicks and drags raise MouseDown, MouseDrag and MouseUp with points relative
# to the canvas, only while MouseDown answers true; the mouse entering, moving
# over and leaving a canvas raises MouseEnter, MouseMove and MouseExit; a
# disabled canvas leaves its clicks to the window. The image traces every
# event (trace.log, lines ended by carriage returns); the pixels come from a
# screenshot of the window.
#   canvas_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
. "$(dirname "$0")/gui_session.sh"
# No line matching the pattern after the last one expected, after a moment.
expect_none() {
    sleep 0.4
    if lines | tail -n +$((seen + 1)) | grep -q "$1"; then fail "unexpected \"$1\""; fi
}
win=""
# Window client coordinates: without a window manager the X window's origin
# is the client's.
move() { xdotool mousemove --window "$win" "$1" "$2" || fail "move $1 $2"; }
click() { move "$1" "$2"; xdotool click 1 || fail "click $1 $2"; }

expect "run: started"
win=$(xdotool search --sync --name CanvasMain | head -1)
[ -n "$win" ] || fail "no window"
expect "Paint Sketch 200 120"
lines | grep -qx "Paint Off 60 60" || expect "Paint Off 60 60"

# Pixels in window coordinates: Sketch is at 20,20 (200 by 120), Off at
# 240,20 (60 by 60); the backdrop is 16 by 8, green then yellow.
sleep 0.3
import -window "$win" shot.png || fail "screenshot"
pixel() { convert shot.png -format "%[hex:u.p{$1,$2}]" info: | cut -c1-6; }
while read -r x y colour what; do
    got=$(pixel "$x" "$y")
    [ "$got" = "$colour" ] || fail "$what at $x,$y: $got, not $colour"
done <<'TABLE'
22 22 00FF00 backdrop,left-half
35 27 FFFF00 backdrop,right-half
60 50 FF0000 rectangle,top-left
109 89 FF0000 rectangle,bottom-right
170 80 0000FF oval,centre
250 30 008000 disabled-canvas-paints-too
299 79 008000 disabled-canvas,last-pixel
TABLE
for point in "110 90" "141 51" "239 40" "300 50"; do
    # Just outside the shapes and the canvases.
    set -- $point
    case "$(pixel "$1" "$2")" in FF0000|0000FF|008000) fail "ink outside the shapes at $1,$2" ;; esac
done

# Entering and moving over a canvas: points relative to it.
move 10 180
move 50 60;  expect "MouseEnter Sketch"; expect "MouseMove Sketch 30 40"
# A click where MouseDown answers true: MouseUp follows.
click 80 70; expect "MouseDown Sketch 60 50"; expect "MouseUp Sketch 60 50"
# A drag: MouseDrag while the button is down, MouseUp where it is let go.
sleep 0.6
move 60 60
xdotool mousedown 1 || fail "mousedown"
expect "MouseDown Sketch 40 40"
move 90 80;  expect "MouseDrag Sketch 70 60"
xdotool mouseup 1 || fail "mouseup"
expect "MouseUp Sketch 70 60"
# MouseDown answers false right of x 100: no MouseDrag, no MouseUp.
sleep 0.6
click 190 100; expect "MouseDown Sketch 170 80"
move 200 110
expect_none "^MouseDrag\|^MouseUp"
# Leaving the canvas.
move 10 180; expect "MouseExit Sketch"
# The disabled canvas takes no clicks: the window gets them.
sleep 0.6
click 270 50; expect "MouseDown window 270 50"
lines | grep -q "^MouseDown Off" && fail "a disabled canvas raised MouseDown"
echo "PASS"
