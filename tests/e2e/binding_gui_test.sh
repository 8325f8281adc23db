#!/bin/sh
# Data binding between every kind of control, as a user meets it on the
# virtual display: a click on "Run" runs the bound query and the bound list
# shows its rows; clicking a row puts its name into the bound edit field and
# enables "Remove"; choosing a colour in the popup with the keyboard puts its
# text and its row tag's code into two fields; the check box enables the
# button it is bound to. The image moves no data itself: its "Report" button
# writes what the controls show to trace.log (lines ended by a carriage
# return); xdotool plays the user.
#   binding_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
. "$(dirname "$0")/gui_session.sh"
# Polls for the trace's last line to be this one.
wait_for_last() {
    for _ in $(seq 300); do
        [ "$(lines | tail -n 1)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "the last trace line is not \"$1\""
}
# Clicks at client coordinates of the main window.
click_at() {
    xdotool search --sync --name BindingMain mousemove --sync --window %1 "$1" "$2" click 1 || fail "click $1 $2"
}
keys() {
    xdotool search --sync --name BindingMain key --delay 80 "$@" || fail "keys $*"
}
# Clicks "Report" and expects its line.
report() {
    click_at 50 262
    wait_for_last "$1"
}

wait_for_last "Open"
# Bound at window open: the list is empty, nothing is selected or checked.
report "rows=0 name= remove=0 picked= tag= tagged=0 guarded=0 persons=/0"

# "Run" performs its bound action: the query runs and the list reloads.
click_at 50 22
report "rows=3 name= remove=0 picked= tag= tagged=0 guarded=0 persons=/3"

# The list is at 10,40; its rows start one pixel below, Bob is the second.
click_at 60 44
report "rows=3 name=Ann remove=1 picked= tag= tagged=0 guarded=0 persons=/3"
click_at 60 62
report "rows=3 name=Bob remove=1 picked= tag= tagged=0 guarded=0 persons=/3"

# The popup at 10,150: a click opens it, Down moves to the first row and
# then the second, Return chooses it.
click_at 60 160
keys Down Down Return
report "rows=3 name=Bob remove=1 picked=Green tag=G2 tagged=1 guarded=0 persons=/3"

# The check box at 10,210 enables "Guarded" and disables it again.
click_at 20 220
report "rows=3 name=Bob remove=1 picked=Green tag=G2 tagged=1 guarded=1 persons=/3"
click_at 20 220
report "rows=3 name=Bob remove=1 picked=Green tag=G2 tagged=1 guarded=0 persons=/3"
# A person chosen in the popup bound to the query, then the query runs again
# (after Abe, who sorts first, was added) while Bob is selected in the list:
# the reload empties the list's selection and reports it ("Change"; the bound
# field and button follow), and the popup follows the new run, keeping Bob by
# his row tag though he moved down a row.
click_at 290 260
keys Down Down Return
report "rows=3 name=Bob remove=1 picked=Green tag=G2 tagged=1 guarded=0 persons=Bob/3"
click_at 150 262
click_at 50 22
wait_for_last "People: Change"
report "rows=4 name= remove=0 picked=Green tag=G2 tagged=1 guarded=0 persons=Bob/4"
echo "PASS"
