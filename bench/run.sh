#!/usr/bin/env bash
# Builds and runs every benchmark under Wine, then prints one table of every
# ratio against its target.
#
# How a benchmark takes part: besides its own report, it prints one line per
# ratio it measures against a baseline from the same run,
#     RATIO <name> <value> <target>
# name one word (benchmark.measure, e.g. loader.load_vs_read), value a number,
# target "<=X" when lower is better, ">=X" when higher is better, "-" when the
# ratio is only reported. C++ benchmarks call bench::printRatio
# (bench/ratio_line.h); others print the line themselves. A program named
# bench/*_bench.exe in the build is run and gathered without further ado;
# one that needs more (a server) gets its own lines below, like odbc_bench.
#
#   bash bench/run.sh [NAME...]   only the named benchmarks (loader_bench ...)
#   BENCH_BUILD_DIR=DIR           build and run in DIR (default: build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build}"
export BENCH_BUILD_DIR="$build"
bash "$root/scripts/build.sh" "$build" >/dev/null
source "$root/scripts/wine-session.sh"
log="$(mktemp)"
trap 'wine_session_stop; rm -f "$log"' EXIT
wine_session_start

selection=" $* "
wanted() { [ "$selection" = "  " ] || [[ "$selection" == *" $1 "* ]]; }
for exe in "$build"/bench/*_bench.exe; do
    name="$(basename "$exe" .exe)"
    [ "$name" = odbc_bench ] && continue  # needs a server: below
    wanted "$name" || continue
    echo "== $name"
    wine "$exe" </dev/null 2>&1 | tee -a "$log" || echo "($name failed)"
done
if wanted odbc_bench; then
    echo "== odbc_bench"
    bash "$root/bench/odbc_bench.sh" 2>&1 | tee -a "$log" || echo "(odbc_bench failed)"
fi

echo
echo "== Summary: every ratio against its target ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load average $(cut -d' ' -f1-3 /proc/loadavg))"
tr -d '\r' <"$log" | awk '
    $1 == "RATIO" && NF >= 4 {
        n++; name[n] = $2; value[n] = $3; target[n] = $4; met[n] = "-";
        if ($4 ~ /^<=/) met[n] = ($3 + 0 <= substr($4, 3) + 0) ? "yes" : "NO";
        else if ($4 ~ /^>=/) met[n] = ($3 + 0 >= substr($4, 3) + 0) ? "yes" : "NO";
        if (length($2) > width) width = length($2);
    }
    END {
        if (width < 5) width = 5;
        printf "%-" width "s %9s %8s  %s\n", "ratio", "value", "target", "met";
        for (i = 1; i <= n; ++i) printf "%-" width "s %9s %8s  %s\n", name[i], value[i], target[i], met[i];
        if (n == 0) print "(no RATIO lines)";
    }'
