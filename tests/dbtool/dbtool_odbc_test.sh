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
pg_server_for_test
export DBTOOL_ODBC_CONNECTION="$PG_CONNECTION"
WINEDEBUG=-all wine "$tests" --gtest_filter='DbtoolOdbc.*' </dev/null
