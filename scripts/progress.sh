#!/usr/bin/env bash
# Prints how many of the 868 entry points are bound to a real routine, by
# family, and how many of the routines the built-in class tables name are
# implemented; the last two lines are the project's progress figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entries="$(python3 "$root/loader/gen_entry_table.py" --progress "$root/loader/entry_points.txt")"
printf '%s\n' "$entries" | sed '$d'
python3 "$root/loader/count_class_routines.py" "$root"
printf '%s\n' "$entries" | tail -n 1
