#!/bin/bash
# dbtool copy --to odbc: against a private PostgreSQL server this script starts
# and stops, through Wine's odbc32, unixODBC and the psqlODBC driver; the test
# program reads every value back through ODBC.
#   dbtool_odbc_test.sh DBTOOL_TESTS_EXE      (exit 77: skipped, no PostgreSQL or driver)
set -u
tests=$1
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/postgres-server.sh"
trap pg_server_stop EXIT
grep -q '^\[PostgreSQL ANSI\]' /etc/odbcinst.ini 2>/dev/null || { echo "SKIPPED: ODBC driver PostgreSQL ANSI is not installed"; exit 77; }
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pg_server_start "$port" || { echo "SKIPPED: PostgreSQL could not be started"; exit 77; }
export DBTOOL_ODBC_CONNECTION="DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Database=rtdb;Uid=rt;Pwd=rt"
WINEDEBUG=-all wine "$tests" --gtest_filter='DbtoolOdbc.*' </dev/null
status=$?
exit $status
