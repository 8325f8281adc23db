#!/usr/bin/env bash
# A long run of the thread-sharing test, which the suite runs with a million
# operations: four Thread handlers and the main thread's event loop make, copy
# and release strings, arrays and objects; counts, the object dump and the
# allocator's free lists must come out exact. Not called by the test command.
# Usage: scripts/thread-campaign.sh [OPERATIONS] [RUNS]   (default 50000000, 5)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
operations="${1:-50000000}"
runs="${2:-5}"
bash "$root/scripts/build.sh" "$root/build" >/dev/null
source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start
for run in $(seq "$runs"); do
    echo "== run $run of $runs"
    RUNTIME_THREAD_SHARING_OPERATIONS="$operations" wine "$root/build/tests/unit_tests.exe" \
        --gtest_filter='DeviceThreadSharing*' </dev/null | grep -E '^(thread sharing|\[  (PASSED|FAILED))'
done
