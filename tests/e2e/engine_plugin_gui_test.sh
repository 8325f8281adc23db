#!/bin/sh
# A database engine plug-in as an application meets it, on the virtual display:
# the image opens the plug-in's data source by name from a project Database
# item, runs joins, GROUP BY, cursor edits, commit and rollback through the
# runtime's executor over the plug-in's table cursors, and shows a query in a
# list box bound to a DatabaseQuery. Every value it read is in result.txt; a
# click on the first list row reports that row's text through "Change".
#   engine_plugin_gui_test.sh RUNTIME_EXE IMAGE_DIR
set -u
. "$(dirname "$0")/gui_session.sh"

trace() { lines; }
# The session's report, with what the image read from the database.
fail() { echo "FAIL: $1"; echo "--- trace.log"; trace; echo "--- result.txt"; cat result.txt 2>/dev/null; cat messages.txt 2>/dev/null; exit 1; }
wait_for_tail() {
    n=$(echo "$1" | tr '|' '\n' | wc -l)
    for _ in $(seq 300); do
        [ "$(trace | tail -n "$n" | tr '\n' '|')" = "$1|" ] && return 0
        sleep 0.05
    done
    fail "trace does not end with \"$1\""
}

wait_for_tail "Ready"
cat > expected.txt <<'END'
duplicate: 2003 Insert failed: primary key violation
join: Lamp|4|2024-1-5
join: Chair|2|2024-1-6
join: Lamp|1|2024-2-1
group: Chair|1|2
group: Lamp|2|5
bad table: nil
error: 202 Invalid table nothing
bad column: nil
error: 0 
orders before rollback: 2|6
orders after rollback: 3|7
item: 1|Lamp|19.5
item: 2|Desk|99.5
item: 3|Armchair|50
failing: nil
failing: 42 MemoryEngine: no such store
unknown: nil
unknown: 100 Unknown data source NoSuchEngine
list rows: 3
list: 2|Desk|99.5
list: 3|Armchair|50
list: 1|Lamp|19.5
END
diff expected.txt result.txt || fail "result.txt differs"

# The list is at 10,10 in the window; its first row starts one pixel below.
xdotool search --sync --name EngineMain mousemove --sync --window %1 60 14 click 1 || fail "click"
wait_for_tail "Change|2"
echo "PASS"
