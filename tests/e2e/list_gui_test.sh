#!/bin/sh
# The list box and a binding as a user meets them, on the virtual display: a
# click on a row raises the list's "Change" with that row selected, a click
# below the rows deselects, a double click raises "DoubleClick", and clicking the check box enables and disables
# the push button it is bound to. The image traces what it sees to trace.log
# (lines ended by a carriage return); xdotool plays the user.
#   list_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
runtime=$1
image=$2
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$image"/*.dat "$dir"/
cd "$dir"
RUNTIME_MESSAGE_FILE=messages.txt WINEDEBUG=-all wine "$runtime" >/dev/null 2>&1 &
pid=$!

trace() { [ -f trace.log ] && tr '\r' '\n' < trace.log; }
fail() { echo "FAIL: $1"; echo "--- trace.log"; trace; cat messages.txt 2>/dev/null; exit 1; }
# Polls for the trace to end with these lines (joined by "|").
wait_for_tail() {
    n=$(echo "$1" | tr '|' '\n' | wc -l)
    for _ in $(seq 300); do
        [ "$(trace | tail -n "$n" | tr '\n' '|')" = "$1|" ] && return 0
        sleep 0.05
    done
    fail "trace does not end with \"$1\""
}
# Clicks at client coordinates of the main window.
click_at() {
    xdotool search --sync --name ListMain mousemove --sync --window %1 "$1" "$2" click ${3:-} 1 || fail "click $1 $2"
}

# The binding is connected before the window's Open: the box starts unchecked.
wait_for_tail "Open|Go disabled"

# The list is at 10,10 in the window; its first row starts one pixel below.
click_at 60 14
wait_for_tail "Change|alpha"
# Below the three rows: nothing selected any more.
click_at 60 150
wait_for_tail "Change|"
# A double click selects the row, then reports the second click.
click_at 60 14 "--repeat 2 --delay 80"
wait_for_tail "Change|alpha|DoubleClick"

click_at 230 20
wait_for_tail "Go enabled"
click_at 230 20
wait_for_tail "Go disabled"
echo "PASS"
