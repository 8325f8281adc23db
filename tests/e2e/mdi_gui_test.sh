#!/bin/sh
# MDI mode as a user meets it: a frame with two children and a File menu.
# Opening the menu asks the application and the active child to enable
# items; the application's item works whichever child is active, a child's
# item only while that child is active (a disabled item's key does nothing),
# and its command goes to that child. Ctrl+F6 activates the next child.
#   mdi_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
. "$(dirname "$0")/gui_session.sh"

expect "run: started"
frame=$(xdotool search --sync --name MdiFrame | head -1)
[ -n "$frame" ] || fail "no frame"
key() { xdotool windowfocus --sync "$frame" key --clearmodifiers "$@" || fail "key $*"; }
# Nothing new in the trace for a moment.
quiet() {
    sleep 0.4
    [ "$(lines | wc -l)" -le "$seen" ] || fail "unexpected: $(lines | tail -n +$((seen + 1)) | tr '\n' '|')"
}
# Opens File and chooses the item with the mnemonic; checks who enabled.
choose() {
    key alt+f
    expect "enable: $1"
    expect "enable: App"
    sleep 0.2
    key "$2"
    sleep 0.2
}
# Child two was made last and is active; every step runs with each child.
for round in 1 2; do
    for child in Two One; do
        other=One; [ "$child" = One ] && other=Two
        first=$(echo "$other" | cut -c1 | tr 'OT' 'ot')
        mine=$(echo "$child" | cut -c1 | tr 'OT' 'ot')
        choose "$child" a; expect "command: FileApp by App"
        choose "$child" "$mine"; expect "command: File$child by $child"
        # The other child's item is disabled: its key runs nothing.
        choose "$child" "$first"; key Escape Escape; quiet
        key ctrl+F6
        expect "activate: $other"
    done
done
echo "PASS"
