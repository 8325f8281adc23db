#!/bin/bash
# An application's database moved to a private PostgreSQL server this script
# starts and stops, the application unchanged: a database mapping beside the
# executable sends its "shop.db" to the server.
#  1. database_image (creates, fills, edits, queries) runs on a file and, from
#     an empty server, through the mapping: the same report, and no file made.
#  2. Its file goes to the server with dbtool copy; database_reader_image
#     (reads, edits through a cursor, deletes, inserts, rolls back) runs on the
#     file and through the mapping: the same report again.
#   database_mapping_test.sh IMAGE_DIR DBTOOL_EXE   (exit 77: skipped, no PostgreSQL or driver)
set -u
images=$1
dbtool=$2
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/postgres-server.sh"
work=$(mktemp -d /tmp/rt-mapping.XXXXXX)
trap 'pg_server_stop; rm -rf "$work"' EXIT
pg_server_for_test
connection=$PG_CONNECTION
export WINEDEBUG=-all
unset RUNTIME_DATABASES

fail() { echo "FAIL: $1"; shift; for f in "$@"; do echo "--- $f"; cat "$f"; done; exit 1; }
# run IMAGE FOLDER: the image as FOLDER/app.exe, started in FOLDER; it leaves result.txt.
run() {
    cp "$images/$1.exe" "$2/app.exe"
    (cd "$2" && rm -f result.txt && timeout 120 wine ./app.exe </dev/null >stdout.txt 2>stderr.txt)
    [ $? = 124 ] && fail "$1 in $2 did not end" "$2/stderr.txt"
    [ -f "$2/result.txt" ] || fail "$1 in $2 left no result.txt" "$2/stderr.txt"
}
same() {
    cmp -s "$1" "$2" || { diff "$1" "$2"; fail "the mapped run's report differs from the file's" "$1" "$2"; }
}

mkdir "$work/file" "$work/served"
# The mapping names the file in other letter case, after a comment.
printf '# moved to the server\nSHOP.DB = odbc:%s\n' "$connection" >"$work/served/app.exe.databases"

run database_image "$work/file"
run database_image "$work/served"
grep -q "^item: 1999-12-31|2|Desk|it's big|120|false" "$work/file/result.txt" || fail "no rows read from the file" "$work/file/result.txt"
same "$work/file/result.txt" "$work/served/result.txt"
[ -e "$work/served/shop.db" ] && fail "the mapped run made a database file"

"$PG_BIN/psql" -h 127.0.0.1 -p "$PG_PORT" -U rt -d rtdb -q -c "drop table items, orders" || fail "dropping the tables"
(cd "$work/file" && wine "$dbtool" copy shop.db --to "odbc:$connection" </dev/null >copy.txt 2>&1) || fail "dbtool copy" "$work/file/copy.txt"
run database_reader_image "$work/file"
run database_reader_image "$work/served"
grep -q "^item: .*|4|Shelf|" "$work/file/result.txt" || fail "the reader changed nothing" "$work/file/result.txt"
same "$work/file/result.txt" "$work/served/result.txt"
echo "PASS: the same reports from the file and from the server"
