#!/bin/sh
# Menus and edit fields as a user meets them: typing into the focused edit
# field raises "TextChange" with the new text, and choosing File > Say from
# the keyboard runs the window's menu handler (the item is enabled by the
# window's EnableMenuItems). The image traces to trace.log; xdotool plays
# the user.
#   menu_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
runtime=$1
image=$2
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$image"/*.dat "$dir"/
cd "$dir"
RUNTIME_MESSAGE_FILE=messages.txt WINEDEBUG=-all wine "$runtime" >/dev/null 2>&1 &
pid=$!

# trace.log ends its lines with a carriage return alone.
lines() { tr '\r' '\n' < trace.log 2>/dev/null; }
fail() { echo "FAIL: $1"; echo "--- trace.log"; lines; cat messages.txt 2>/dev/null; exit 1; }
wait_for() {
    for _ in $(seq 300); do
        lines | grep -qx "$1" && return 0
        sleep 0.05
    done
    fail "no line \"$1\""
}
keys() { xdotool search --sync --name MenuGui windowfocus --sync %1 key --clearmodifiers "$@" || fail "xdotool $*"; }

wait_for "run: started"
lines | grep -qx "TextChange" && fail "the initial text raised TextChange"

keys h i
wait_for "h"
wait_for "hi"
[ "$(lines | grep -cx TextChange)" = 2 ] || fail "one TextChange per character"

lines | grep -qx "menu: FileSay" && fail "the handler ran before the menu was used"
keys alt+f
sleep 0.3
keys s
wait_for "menu: FileSay"

keys alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "still running"
echo "PASS"
