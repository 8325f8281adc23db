#!/bin/bash
# The "ODBC" data source shipped beside the runtime, as an application meets
# it: the same image runs against a private PostgreSQL server and against the
# SQLite ODBC driver, through a DSN this script writes (unixODBC reads it from
# $ODBCINI; Wine's odbc32 hands the calls to unixODBC). Every value the image
# read is in result.txt; a click on the list's first row reports it; against
# PostgreSQL a long query is started and the server killed under it: the query
# ends with the Database's error, the program goes on.
#   odbc_gui_test.sh RUNTIME_EXE IMAGE_DIR      (exit 77: skipped, no ODBC drivers)
set -u
runtime=$1
image=$2
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/postgres-server.sh"
dir=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; pg_server_stop; rm -rf "$dir"; }
trap cleanup EXIT
for driver in "PostgreSQL ANSI" "SQLite3"; do
    grep -q "^\[$driver\]" /etc/odbcinst.ini 2>/dev/null || { echo "SKIPPED: ODBC driver $driver is not installed"; exit 77; }
done
export ODBCINI="$dir/odbc.ini" WINEDEBUG=-all

trace() { [ -f trace.log ] && tr '\r' '\n' < trace.log; }
fail() {
    echo "FAIL ($kind): $1"; echo "--- trace.log"; trace; echo "--- result.txt"; cat result.txt 2>/dev/null
    cat messages.txt 2>/dev/null; exit 1
}
wait_for_tail() {
    n=$(echo "$1" | tr '|' '\n' | wc -l)
    for _ in $(seq 600); do
        [ "$(trace | tail -n "$n" | tr '\n' '|')" = "$1|" ] && return 0
        sleep 0.05
    done
    fail "trace does not end with \"$1\""
}
click_at() {
    xdotool search --sync --name OdbcMain mousemove --sync --window %1 "$1" "$2" click 1 || fail "click $1 $2"
}

# Lines that differ between servers are checked by their SQLSTATE part above them.
expected() {
    cat <<END
create: none 
duplicate key: set $4
commit: none 
join: Lamp|4
join: Chair|2
join: Lamp|1
group: Chair|1|2
group: Lamp|2|5
update through cursor: none 
delete through cursor: none 
join edit: set The row
before rollback: 2|Desk|120
before rollback: 3|Arm'chair|50
item: 1|Lamp|19.5
item: 2|Desk|99.5
item: 3|Arm'chair|50
item: 4|Stool|
after rollback: 1|Lamp|19.5
after rollback: 2|Desk|120
after rollback: 3|Arm'chair|50
bad query: nil
bad query: set $1
table: items
table: orders
field: id|3|true|$2
field: name|5|false|true
field: price|7|false|true
dbms: $3
missing dsn: nil
missing dsn: set [IM002]
bad driver: nil
bad driver: set [01000]
notes: none 
note: 1|1500|same|abc
note: 2|0|differs|de
note: 3|0|same|
note: 4|1600|same|f
list rows: 3
list: Desk|120
list: Arm'chair|50
list: Lamp|19.5
END
}

run_image() {
    kind=$1
    rm -rf "$dir/run" && mkdir "$dir/run" && cp "$image"/*.dat "$dir/run/" && cd "$dir/run" || exit 1
    RUNTIME_MESSAGE_FILE=messages.txt wine "$runtime" >/dev/null 2>&1 &
    pid=$!
    wait_for_tail "Ready"
    expected "$2" "$3" "$4" "$5" > expected.txt
    grep -v '^message: ' result.txt | diff expected.txt - || fail "result.txt differs"
    click_at 60 14
    wait_for_tail "Change|Desk"
}

# PostgreSQL: a private server, its database through the psqlODBC driver.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pg_server_start "$port" || { echo "SKIPPED: PostgreSQL could not be started"; exit 77; }
cat > "$ODBCINI" <<END
[rt_e2e]
Driver = PostgreSQL ANSI
Servername = 127.0.0.1
Port = $port
Database = rtdb
Username = rt
Password = rt
END
run_image postgresql "[42P01]" false PostgreSQL "[23505]"
grep -q '^message: \[42P01\] ERROR: relation "nosuchtable" does not exist' result.txt || fail "the server's message"
grep -q "^message: The rows of this query cannot be updated" result.txt || fail "the refused edit's message"
# A query the server does not live to answer.
click_at 360 20
wait_for_tail "Querying"
sleep 1
pg_server_kill
for _ in $(seq 600); do [ -f gone.txt ] && break; sleep 0.05; done
grep -q '^server gone: set ' gone.txt 2>/dev/null || fail "no error after the server went away: $(cat gone.txt 2>/dev/null)"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
pg_server_stop

# SQLite through its ODBC driver: the same image, a fresh file.
cat > "$ODBCINI" <<END
[rt_e2e]
Driver = SQLite3
Database = $dir/e2e.sqlite
END
run_image sqlite "[HY000]" true SQLite "[HY000]"
grep -q "^message: \[HY000\] \[SQLite\]no such table: nosuchtable" result.txt || fail "the driver's message"
echo "PASS"
