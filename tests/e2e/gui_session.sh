# Sourced by the GUI test scripts: starts the runtime on a copy of an image's
# development files in a fresh folder (RUNTIME_EXE IMAGE_DIR are the script's
# arguments) and gives helpers that read the image's trace.log, whose lines end
# with carriage returns alone.
#   lines          the trace so far, one line each
#   fail TEXT      reports, shows the trace and messages, and ends the test
#   expect LINE    waits for LINE after the last line expected so far
runtime=$1
image=$2
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$image"/*.dat "$dir"/
cd "$dir"
# Settings for one executable name only (the runtime is copied under it), so
# other runs stay as they are:
#   GUI_HEAP_CHECK=1  the heap's free checking is on (freed blocks are filled
#                     with a pattern), so a use of a freed object fails at once
#                     instead of reading what happens to be left there;
#   GUI_UNMANAGED=1   no window is left to a window manager: with none on the
#                     virtual display, Wine would wait two seconds for one at
#                     every close of an activated window.
settings_for() {
    WINEDEBUG=-all wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 </dev/null
}
name=runtime
[ "${GUI_HEAP_CHECK:-0}" = 1 ] && name=${name}_heap_checked
[ "${GUI_UNMANAGED:-0}" = 1 ] && name=${name}_unmanaged
if [ "$name" != runtime ]; then
    cp "$runtime" "$name.exe"
    runtime=$dir/$name.exe
fi
[ "${GUI_HEAP_CHECK:-0}" = 1 ] &&
    settings_for "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\$name.exe" \
        GlobalFlag REG_DWORD 0x70
[ "${GUI_UNMANAGED:-0}" = 1 ] &&
    settings_for "HKCU\\Software\\Wine\\AppDefaults\\$name.exe\\X11 Driver" Managed REG_SZ N
RUNTIME_MESSAGE_FILE=messages.txt WINEDEBUG=-all wine "$runtime" >/dev/null 2>&1 &
pid=$!

lines() { { tr '\r' '\n' < trace.log; } 2>/dev/null; }
fail() { echo "FAIL: $1"; echo "--- trace.log"; lines; cat messages.txt 2>/dev/null; exit 1; }
seen=0
expect() {
    for _ in $(seq 200); do
        if lines | tail -n +$((seen + 1)) | grep -qx "$1"; then
            seen=$(lines | grep -nx "$1" | tail -1 | cut -d: -f1)
            return 0
        fi
        sleep 0.05
    done
    fail "no line \"$1\" after line $seen"
}
