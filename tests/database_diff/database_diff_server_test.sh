#!/bin/bash
# The differential test once more with a fourth party: "served.db", which a
# database mapping sends to a private PostgreSQL server this script starts and
# stops (through Wine's odbc32, unixODBC and the psqlODBC driver). The mapping
# also holds a malformed line, which must be reported once, with its number.
#   database_diff_server_test.sh DATABASE_DIFF_TESTS_EXE   (exit 77: skipped, no PostgreSQL or driver)
set -u
tests=$1
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/postgres-server.sh"
work=$(mktemp -d /tmp/rt-diff-server.XXXXXX)
trap 'pg_server_stop; rm -rf "$work"' EXIT
pg_server_for_test
connection=$PG_CONNECTION
cat >"$work/databases" <<MAP
# The differential test's served database.
served.db = odbc:$connection
served.db odbc:$connection
unreachable.db = odbc:${connection/Port=$PG_PORT/Port=1}
MAP
export RUNTIME_DATABASES="Z:$work/databases" DATABASE_DIFF_SERVER="$connection"
WINEDEBUG=-all wine "$tests" --gtest_filter='DatabaseDiff.*:ServedDatabase.*' </dev/null 2>"$work/stderr"
status=$?
cat "$work/stderr" >&2
reports=$(grep -c "databases line 3: expected NAME = odbc:CONNECTION STRING; the line is ignored" "$work/stderr")
if [ "$reports" != 1 ]; then
    echo "FAIL: the malformed mapping line was reported $reports times, not once"
    exit 1
fi
exit $status
