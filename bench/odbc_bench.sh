#!/usr/bin/env bash
# Runs odbc_bench against a private PostgreSQL server through the psqlODBC
# driver: starts the server, points the benchmark at it, stops it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/postgres-server.sh"
trap pg_server_stop EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pg_server_start "$port" || { echo "odbc_bench: PostgreSQL could not be started"; exit 0; }
export ODBC_BENCH_CONNECTION="DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Database=rtdb;Uid=rt;Pwd=rt"
WINEDEBUG=-all wine "${BENCH_BUILD_DIR:-$root/build}/bench/odbc_bench.exe" </dev/null
