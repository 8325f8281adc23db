#!/usr/bin/env python3
"""Counts the routines that the built-in class tables name and how many of
them the runtime implements, read from the tables themselves.

A class table (object/builtin_classes_*.cpp) names a property's getter and
setter and a method's routine and second routine; the registry resolves each
name first among the entry points and then among the layers' routine tables
(object/builtin_routines.cpp and */*_builtin_routines.cpp). A name found in
neither would be bound to the "not available" stand-in.

usage: count_class_routines.py REPO_ROOT
Prints the names that no routine implements, then
"class routines implemented: N of M" (distinct names).
"""
import glob
import os
import re
import sys


def top_level_groups(body):
    """The {...} groups at nesting depth 1 of an array initialiser."""
    groups, depth, current = [], 0, ""
    for ch in body:
        if ch == "{":
            depth += 1
            if depth == 1:
                current = ""
                continue
        elif ch == "}":
            depth -= 1
            if depth == 0:
                groups.append(current)
                continue
        if depth >= 1:
            current += ch
    return groups


def split_fields(row):
    fields, depth, current = [], 0, ""
    for ch in row:
        if ch in "{(":
            depth += 1
        elif ch in "})":
            depth -= 1
        if ch == "," and depth == 0:
            fields.append(current.strip())
            current = ""
            continue
        current += ch
    fields.append(current.strip())
    return fields


def named_routines(root):
    source = ""
    for path in sorted(glob.glob(os.path.join(root, "object", "builtin_classes_*.cpp"))):
        source += re.sub(r"//[^\n]*", "", open(path, encoding="utf-8").read())
    names = []
    for m in re.finditer(r"\b(PropertySpec|MethodSpec)\s+\w+\[\]\s*=\s*\{(.*?)\n?\};", source, re.S):
        kind, body = m.groups()
        for row in top_level_groups(body):
            f = split_fields(row)
            # PropertySpec: name, type, getter, setter, ...; MethodSpec: name, routine, params, second routine.
            candidates = f[2:4] if kind == "PropertySpec" else f[1:2] + f[3:4]
            names += [c.strip('"') for c in candidates if c.startswith('"')]
    return sorted(set(names), key=str.lower)


def implemented_names(root):
    found = set()
    for line in open(os.path.join(root, "loader", "entry_points.txt"), encoding="ascii"):
        m = re.match(r"^([A-Za-z_]\w*)\s+\+", line)
        if m:
            found.add(m.group(1).lower())
    tables = [os.path.join(root, "object", "builtin_routines.cpp")]
    tables += glob.glob(os.path.join(root, "*", "*_builtin_routines.cpp"))
    for path in tables:
        for m in re.finditer(r'\{"(\w+)",\s*reinterpret_cast', open(path, encoding="utf-8").read()):
            found.add(m.group(1).lower())
    return found


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    names = named_routines(argv[1])
    implemented = implemented_names(argv[1])
    missing = [n for n in names if n.lower() not in implemented]
    for name in missing:
        print(f"class routine not implemented: {name}")
    print(f"class routines implemented: {len(names) - len(missing)} of {len(names)}")


if __name__ == "__main__":
    main(sys.argv)
