#!/usr/bin/env bash
# Runs the example applications under Wine and shows what they did.
# Usage: examples/run.sh BUILD_DIR (scripts/run-example.sh builds and calls it).
set -euo pipefail
build="$1"
out="$build/example-output"
rm -rf "$out" && mkdir -p "$out"

echo "== hello: an image appended to a copy of the runtime ($build/examples/hello/hello.exe)"
cp "$build/examples/hello/hello.exe" "$out/"
code=0
( cd "$out" && RUNTIME_MESSAGE_FILE="$out/messages.txt" wine hello.exe </dev/null ) || code=$?
echo "exit code: $code (1: the image was loaded and ran to its end)"
echo "-- hello.txt written by the image:"
cat "$out/hello.txt"
echo "-- its message box (diverted to $out/messages.txt):"
cat "$out/messages.txt"

echo
echo "== inventory: a database application ($build/examples/database/inventory.exe)"
mkdir -p "$out/inventory"
cp "$build/examples/database/inventory.exe" "$out/inventory/"
code=0
( cd "$out/inventory" && RUNTIME_MESSAGE_FILE="$out/inventory/messages.txt" wine inventory.exe </dev/null ) || code=$?
echo "exit code: $code"
echo "-- trace.log written by the image (its lines end with carriage returns):"
tr '\r' '\n' < "$out/inventory/trace.log"
echo "== gui: a window of native controls and a canvas ($build/examples/gui/gui.exe)"
gui="$out/gui"
mkdir -p "$gui"
cp "$build/examples/gui/gui.exe" "$gui/"
( cd "$gui" && RUNTIME_MESSAGE_FILE="$gui/messages.txt" exec timeout 120 wine gui.exe </dev/null >/dev/null 2>&1 ) &
gui_pid=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "Controls Example" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "the window did not appear"
    cat "$gui/messages.txt" 2>/dev/null || true
    kill "$gui_pid" 2>/dev/null || true
    exit 1
fi
# Return pushes the default button (Start): the timer fills the bar. The key
# is sent again until the example has seen it (the window may still be
# coming up when it is first found).
for _ in $(seq 20); do
    timeout 10 xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
    tr '\r' '\n' < "$gui/trace.log" 2>/dev/null | grep -qx "event: Start" && break
    sleep 0.2
done
sleep 1.5
timeout 20 import -window root "$out/gui.png"
echo "screenshot: $out/gui.png"
# Escape pushes the cancel button (Quit).
timeout 10 xdotool windowfocus --sync "$window" key Escape || true
for _ in $(seq 100); do kill -0 "$gui_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$gui_pid" 2>/dev/null; then
    echo "the example did not quit on Escape; stopping it"
    kill "$gui_pid" 2>/dev/null || true
fi
wait "$gui_pid" 2>/dev/null || true
echo "-- events traced by the example ($gui/trace.log):"
tr '\r' '\n' < "$gui/trace.log" 2>/dev/null || true
