#!/usr/bin/env bash
# Prints how many of the 868 entry points are bound to a real routine, by
# family; the last line is the project's progress figure.
root="$(cd "$(dirname "$0")/.." && pwd)"
exec python3 "$root/loader/gen_entry_table.py" --progress "$root/loader/entry_points.txt"
