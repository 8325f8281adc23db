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
