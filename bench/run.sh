#!/usr/bin/env bash
# Builds and runs every benchmark under Wine; each prints its own ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" "$root/build" >/dev/null
source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start
for exe in "$root"/build/bench/*_bench.exe; do
    [ "$(basename "$exe")" = odbc_bench.exe ] && continue  # needs a server: below
    echo "== $(basename "$exe" .exe)"
    wine "$exe" </dev/null
done
echo "== odbc_bench"
bash "$root/bench/odbc_bench.sh"
