#!/bin/bash
# The sharing test's writers and readers on a private PostgreSQL server this
# script starts and stops: a database mapping sends each test's database file
# to a server database of its own, every program's transaction is a server
# transaction, writers are killed and started again, and afterwards the
# server holds exactly what the writers' logs acknowledged.
#   database_sharing_server_test.sh DATABASE_SHARING_TESTS_EXE   (exit 77: skipped, no PostgreSQL or driver)
set -u
tests=$1
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/postgres-server.sh"
work=$(mktemp -d /tmp/rt-sharing-server.XXXXXX)
trap 'pg_server_stop; rm -rf "$work"' EXIT
pg_server_for_test
: >"$work/databases"
for name in together killed; do
    "$PG_BIN/psql" -h 127.0.0.1 -p "$PG_PORT" -U rt -d rtdb -q -c "create database $name" || exit 1
    echo "$name.db = odbc:${PG_CONNECTION/Database=rtdb/Database=$name}" >>"$work/databases"
done
export RUNTIME_DATABASES="Z:$work/databases" DATABASE_SHARING_SERVER=1 DATABASE_SHARING_RUN_MS=${DATABASE_SHARING_RUN_MS:-3000}
WINEDEBUG=-all wine "$tests" --gtest_filter='DatabaseSharing.WritersAndReaders*:DatabaseSharing.KilledWriters*' </dev/null
