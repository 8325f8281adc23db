#!/bin/sh
# Windows as a user meets them, on the virtual display: resizing a window
# moves the controls locked to its edges, a key opens a modal dialog that
# returns to its caller when a key hides it, a refused CancelClose keeps the
# window open, and the application ends when its last window closes. The
# image writes what it sees to result.txt; xdotool plays the user.
#   window_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
runtime=$1
image=$2
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$image"/*.dat "$dir"/
cd "$dir"
RUNTIME_MESSAGE_FILE=messages.txt WINEDEBUG=-all wine "$runtime" >/dev/null 2>&1 &
pid=$!

fail() { echo "FAIL: $1"; echo "--- result.txt"; cat result.txt 2>/dev/null; cat messages.txt 2>/dev/null; exit 1; }
# Polls result.txt for a line.
wait_for() {
    for _ in $(seq 300); do
        grep -qx "$1" result.txt 2>/dev/null && return 0
        sleep 0.05
    done
    fail "no line \"$1\""
}
type_into() { xdotool search --sync --name "$1" windowfocus --sync %1 key --clearmodifiers "$2" || fail "xdotool $1 $2"; }

wait_for "run: started"
[ "$(head -1 result.txt)" = "event: Open" ] || fail "Open is not first"

# The window is on screen once its first Resized has reported.
wait_for "Mover 200 150 50 20"
# Stretch is locked left and right: it widens by 60. Mover is locked right
# and bottom: it moves by 60 and 40.
xdotool search --sync --name GuiMain windowsize --sync %1 360 240 || fail "resize"
wait_for "Resized 360 240"
wait_for "Mover 260 190 50 20"
grep -A2 -x "Resized 360 240" result.txt | tr '\n' '|' | grep -q "Resized 360 240|Stretch 10 10 160 20|Mover 260 190 50 20|" \
    || fail "locked controls"

type_into GuiMain M
wait_for "modal: shown"
type_into GuiModal x
wait_for "modal: returned"
tr '\n' '|' < result.txt | grep -q "event: ModalOpen|modal: shown|modal key: X|modal: returned|" || fail "modal order"

# The first close is refused and the window stays open.
type_into GuiMain alt+F4
wait_for "event: CancelClose"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the application ended after a refused close"
grep -qx "event: Close" result.txt && fail "Close after a refused close"

# The second closes it; with the last described window gone the run ends.
type_into GuiMain alt+F4
wait_for "run: ended"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "still running"
# RuntimeRun returned and the image's entry with it: the loader's exit code 1.
wait "$pid"; code=$?
[ "$code" = 1 ] || fail "exit code $code"
[ "$(tail -3 result.txt | tr '\n' '|')" = "event: CancelClose|event: Close|run: ended|" ] || fail "closing order"
echo "PASS"
