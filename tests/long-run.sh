#!/usr/bin/env bash
# Long campaigns that CI does not run: the SQL fuzz test with 1,000,000
# statements. It prints its seed; set DATABASE_FUZZ_SEED to replay one.
# Usage: tests/long-run.sh [BUILD_DIR]   (WINEPREFIX as for scripts/test.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bash "$root/scripts/build.sh" "$build"
source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start
cd "$build/tests"
DATABASE_FUZZ_STATEMENTS="${DATABASE_FUZZ_STATEMENTS:-1000000}" \
    wine ./unit_tests.exe --gtest_filter='DatabaseFuzz.*'
