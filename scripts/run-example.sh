#!/usr/bin/env bash
# Builds the runtime and the example application, runs it under Wine (on a
# virtual display when there is no DISPLAY) and shows what it did.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$build"
source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start
exec bash "$root/examples/run.sh" "$build"
