#!/bin/sh
# The soak: the image opens and closes a window holding a control of every
# kind (with a binding and the menu bar) 500 times from a timer, while
# xdotool types, clicks and presses command keys into it. The GDI and USER
# object counts (GetGuiResources), the private bytes and the count of windows
# after the last close must be within a small constant of their values after
# the first close. Prints the figures; fails when they grow.
#   soak_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
GUI_UNMANAGED=1
. "$(dirname "$0")/gui_session.sh"

# Growth allowed between the first and the last close.
max_gdi=8
max_user=8
max_windows=0
max_kilobytes=1024

expect "run: started"
# The user: clicks on the controls, typing, arrows, Tab and command keys,
# wherever the victim happens to be open, until the soak ends.
(
    while kill -0 "$pid" 2>/dev/null && ! lines | grep -qx "soak: done"; do
        for spot in "240 60" "320 60" "260 90" "280 150" "400 175" "250 260"; do
            xdotool mousemove $spot click 1 2>/dev/null
            xdotool key --clearmodifiers a Tab Down ctrl+o Return 2>/dev/null
        done
    done
) &
user=$!
# 500 cycles; allow for a slow machine.
for _ in $(seq 2400); do
    lines | grep -qx "soak: done" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill "$user" 2>/dev/null
wait "$user" 2>/dev/null
lines | grep -qx "soak: done" || fail "the soak did not finish ($(lines | grep '^cycle' | tail -1))"

# The figure after the first close (first=1) or the last (first=0).
figure() { lines | grep "^$1 " | sed -n "$2p" | sed "s/^$1 //"; }
report() {
    a=$(figure "$1" 1); b=$(figure "$1" 2)
    [ -n "$a" ] && [ -n "$b" ] || fail "no figures for $1"
    echo "$1: $a after the first close, $b after the last (growth allowed: $2)"
    [ $((b - a)) -le "$2" ] || fail "$1 grew from $a to $b"
}
report "gdi objects" $max_gdi
report "user objects" $max_user
report "private kilobytes" $max_kilobytes
report "windows" $max_windows
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "still running after the host closed"
grep -q . messages.txt 2>/dev/null && fail "messages: $(cat messages.txt)"
echo "PASS"
