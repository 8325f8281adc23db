#!/bin/sh
# A window walked with the keyboard alone (Tab, Shift+Tab, arrows, Space,
# Return, Escape, typing, and a menu item's command key): every control is
# reached in creation order and operated, and each result is read back from
# the trace.
#   keyboard_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
. "$(dirname "$0")/gui_session.sh"
# Nothing new in the trace for a moment.
expect_quiet() {
    sleep 0.3
    [ "$(lines | wc -l)" -le "$seen" ] || fail "unexpected: $(lines | tail -n +$((seen + 1)) | tr '\n' '|')"
}
key() { xdotool key --clearmodifiers "$@" || fail "key $*"; }
type_text() { xdotool type --delay 30 "$1" || fail "type $1"; }

expect "run: started"
win=$(xdotool search --sync --name KeyboardMain | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowfocus --sync "$win" || fail "focus"

# The multi-line field (a RichEdit at 170,160, 150 by 50, empty) has no
# BackColor: it shows the window's background, as the empty corner at 410,300.
sleep 0.3
import -window "$win" shot.png || fail "screenshot"
pixel() { convert shot.png -format "%[hex:u.p{$1,$2}]" info: | cut -c1-6; }
[ "$(pixel 250 195)" = "$(pixel 410 300)" ] || fail "field background $(pixel 250 195), window $(pixel 410 300)"

# The window opens with the focus on its first control, the default button.
key Return; expect "Action OK"
key Tab space; expect "Action Cancel"
key Tab space; expect "Action Check 1"
key space; expect "Action Check 0"
# The radio group has nothing checked: Tab reaches its first button, the
# arrows check the next and the previous one (wrapping round).
key Tab Down; expect "Action B 1"
key Down; expect "Action C 1"
key Down; expect "Action A 1"
key Up; expect "Action C 1"
# From the checked button, Tab goes on to the pop-up menu: the arrows choose rows.
key Tab Down; expect "Change red 0"
key Down; expect "Change green 1"
# The scroll bar: the arrows step by the line step.
key Tab Right; expect "ValueChanged 1"
key Right; expect "ValueChanged 2"
key Left; expect "ValueChanged 1"
# A single-line field: typing changes its text, Return pushes the default button.
key Tab; type_text "hi"; expect "TextChange hi"
# Ctrl+Z while the only menu item using Z is disabled: the menus' enabling
# runs once, and the key goes on to the field, which undoes the typing.
key ctrl+z; expect "EnableMenuItems"; expect "TextChange "
type_text "hi"; expect "TextChange hi"
key Return; expect "Action OK"
# The list box: the arrows select rows.
key Tab Down; expect "List Change 0"
key Down; expect "List Change 1"
key Up; expect "List Change 0"
# The tab panel: the arrows change the tab.
key Tab Right; expect "Tab Change 1"
key Right; expect "Tab Change 2"
# A multi-line field that accepts tabs: Return and Tab go into the text, and
# push no button (the field keeps the control's CR LF line ends).
key Tab; type_text "a"; expect "TextChange a"
key Return; type_text "b"; expect "TextChange a||b"
key Tab; expect "TextChange a||b<tab>"
[ "$(lines | grep -cx 'Action OK')" = 2 ] || fail "Return in a multi-line field pushed the default button"
# Shift+Tab leaves it backwards: the tab panel, then the list box, where
# Return pushes the default button again.
key shift+Tab Left; expect "Tab Change 1"
key shift+Tab Down; expect "List Change 1"
key Return; expect "Action OK"
# Escape pushes the cancel button wherever the focus is.
key Escape; expect "Action Cancel"
# The menu item's command key, with Control: the window's EnableMenuItems
# enables the item and its menu handler runs.
key ctrl+s; expect "EnableMenuItems"; expect "menu: FileSay"
# Back to the pop-up menu, its list dropped down (Alt+Down): Escape and Return
# belong to the open list, not to the cancel and default buttons.
key shift+Tab shift+Tab shift+Tab
key alt+Down; sleep 0.3
key Escape; expect_quiet
key alt+Down; sleep 0.3
key Down; sleep 0.2
key Return; expect "Change blue 2"
expect_quiet
# One enabling for each of the two command keys, and the disabled item never ran.
[ "$(lines | grep -cx 'EnableMenuItems')" = 2 ] || fail "menu enabling ran $(lines | grep -cx 'EnableMenuItems') times"
lines | grep -qx 'menu: FileZap' && fail "a disabled item's command key ran its command"
echo "PASS"
