#!/usr/bin/env python3
"""Checks that every layer of the runtime includes only the layers below it.

Each layer folder has a README.md whose line "May include: A, B, ..." names
the folders its files may include (a folder may always include itself). Every
#include "FOLDER/..." of a file in a layer folder is checked against that line;
an include of a layer not named there is reported with the file, the line and
the include, and the check fails. Folders that are not layers (tests,
toolkit, bench, examples) are not checked.
"""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')


def layer_folders():
    layers = {}
    for name in sorted(os.listdir(root)):
        readme = os.path.join(root, name, "README.md")
        if not os.path.isfile(readme):
            continue
        with open(readme, encoding="utf-8") as f:
            for line in f:
                m = re.match(r"^May include:\s*(.*)$", line.strip())
                if m:
                    allowed = {w.strip().strip("`/") for w in m.group(1).split(",") if w.strip()}
                    allowed.discard("nothing else")
                    layers[name] = allowed | {name}
                    break
    return layers


def main():
    layers = layer_folders()
    if not layers:
        print("check-layers: no folder README names what its layer may include", file=sys.stderr)
        return 1
    faults = 0
    for layer, allowed in layers.items():
        folder = os.path.join(root, layer)
        for dirpath, _, files in os.walk(folder):
            for file in sorted(files):
                if not file.endswith((".c", ".cpp", ".h", ".hpp")):
                    continue
                path = os.path.join(dirpath, file)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in layers and m.group(1) not in allowed:
                            rel = os.path.relpath(path, root)
                            print(f"{rel}:{number}: {layer}/ includes \"{line.split(chr(34))[1]}\", "
                                  f"but {layer}/ may include only {', '.join(sorted(allowed))}")
                            faults += 1
    if faults:
        print("check-layers: a layer includes a layer above it", file=sys.stderr)
        return 1
    print("check-layers: every layer includes only the layers below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
