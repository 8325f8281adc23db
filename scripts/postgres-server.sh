#!/usr/bin/env bash
# A private PostgreSQL server for the tests and benchmarks that need one:
# its own data folder and port on 127.0.0.1, a superuser "rt" (password "rt")
# and a database "rtdb". Source it, then:
#   pg_server_start [PORT]   starts it (PG_PORT, PG_DIR set), false when PostgreSQL is missing
#   pg_server_kill           ends it at once, as a crash would (connections see it go)
#   pg_server_stop           stops it and removes its folder
#   pg_server_for_test       in a test script: exit 77 (skipped) without the
#                            "PostgreSQL ANSI" ODBC driver or a server, else
#                            starts one on a free port and sets PG_CONNECTION
#                            (ODBC, database rtdb); the script's EXIT trap stops it
# It runs as the "postgres" user when started by root (initdb refuses root).

pg_server_bin() {
    local d
    for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && { echo "$d"; return 0; }; done
    command -v initdb >/dev/null 2>&1 && { dirname "$(command -v initdb)"; return 0; }
    return 1
}

pg_server_as() {
    if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/sh -c "$1"; else sh -c "$1"; fi
}

pg_server_start() {
    PG_BIN=$(pg_server_bin) || return 1
    PG_PORT=${1:-55432}
    PG_DIR=$(mktemp -d /tmp/rt-postgres.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres "$PG_DIR"
    pg_server_as "'$PG_BIN/initdb' -D '$PG_DIR/data' -A trust -U postgres >'$PG_DIR/initdb.log' 2>&1" || return 1
    pg_server_as "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -l '$PG_DIR/server.log' -w -t 60 \
        -o \"-p $PG_PORT -k '$PG_DIR' -c listen_addresses=127.0.0.1 -c fsync=off\" start >/dev/null" || return 1
    "$PG_BIN/psql" -h 127.0.0.1 -p "$PG_PORT" -U postgres -d postgres -q \
        -c "create user rt password 'rt' superuser" -c "create database rtdb owner rt" >/dev/null || return 1
    export PG_PORT PG_DIR PG_BIN
}

pg_server_kill() {
    [ -n "${PG_DIR:-}" ] && pg_server_as "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -m immediate stop >/dev/null 2>&1"
    return 0
}

pg_server_stop() {
    [ -n "${PG_DIR:-}" ] || return 0
    pg_server_as "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -m fast -w stop >/dev/null 2>&1"
    rm -rf "$PG_DIR"
    PG_DIR=
}

pg_server_for_test() {
    grep -q '^\[PostgreSQL ANSI\]' /etc/odbcinst.ini 2>/dev/null ||
        { echo "SKIPPED: ODBC driver PostgreSQL ANSI is not installed"; exit 77; }
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    pg_server_start "$port" || { echo "SKIPPED: PostgreSQL could not be started"; exit 77; }
    export PG_CONNECTION="DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=$PG_PORT;Database=rtdb;Uid=rt;Pwd=rt"
}
