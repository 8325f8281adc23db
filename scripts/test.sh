#!/usr/bin/env bash
# Builds and runs the whole test suite: the toolkit's own tests on the host, then
# every test executable of the runtime under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
bash "$root/scripts/setup.sh"
python3 "$root/scripts/check-layers.py"
bash "$root/scripts/build.sh" "$build"
source "$root/scripts/wine-session.sh"
source "$root/scripts/serial-pair.sh"
trap 'wine_session_stop; serial_pair_stop' EXIT
serial_pair_start
wine_session_start
ctest --test-dir "$build/toolkit" --output-on-failure
ctest --test-dir "$build" --output-on-failure --timeout 600
