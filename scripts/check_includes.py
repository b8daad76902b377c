#!/usr/bin/env python3
"""The include rule (docs/ARCHITECTURE.md, "Include rule"), checked.

Reads the build's map of targets (written when the build is generated, see
kyr_write_target_map in cmake/Kyr.cmake): for each target its folders, its
sources and the targets it links. Then, for every source and header under
src/, tools/, tests/, demos/ and bench/ that belongs to a target:

  - a quoted include (#include "a/b.h") must name a file of the including
    target's own folders or of a target it depends on, directly or through
    the targets those depend on;
  - no two files of src/ may include each other, directly or round a chain;
  - no two targets may depend on each other, directly or round a chain.

A header belongs to the target that compiles the source of the same name
beside it (Foo.h to the target of Foo.cpp), when one does; any other header
to the targets whose folders hold it: a kyr_library's folders and the
folders of a target's sources. So of two targets made in one folder (a
library and its command, or two kits), each header belongs to its own. The
headers of a library's tests/ folder (its test kit) may also be included by
the tests of any target that depends on the library. Includes that name no
file of the tree (system and package headers) are not checked.

Every file of src/ must belong to a target. A file of tools/, demos/, tests/
or bench/ that belongs to no target of this build (a tool or benchmark not
configured here) is not checked.

Prints every fault as file:line and exits 1 when there is one.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CODE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
SCANNED = ("src", "tools", "tests", "demos", "bench")
INCLUDE_ROOTS = ("src", "tools", "tests", "demos")


def read_map(path, root):
    """{target: (folders, sources, deps)}, paths relative to root."""
    targets = {}
    with open(path) as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line.startswith("target "):
                continue
            fields = {}
            for part in line.split(" | "):
                key, _, value = part.partition(" ")
                fields[key] = value.strip()
            name = fields["target"]
            srcdir = fields.get("srcdir", "")
            folders = [x for x in fields.get("folders", "").split(";") if x]
            sources = []
            for s in fields.get("sources", "").split(";"):
                if not s or s.startswith("$<"):
                    continue
                p = s if os.path.isabs(s) else os.path.join(srcdir, s)
                sources.append(os.path.relpath(os.path.normpath(p), root))
            deps = []
            for d in fields.get("deps", "").split(";"):
                d = d.split("::@")[0].strip()  # a link made from another folder is marked so
                if d:
                    deps.append(d)
            targets[name] = (folders, sources, deps)
    # Only the project's own targets count as dependencies.
    return {n: (fo, so, [d for d in de if d in targets]) for n, (fo, so, de) in targets.items()}


def closure(targets):
    """Every target each target depends on, directly or not."""
    memo = {}

    def visit(t, stack):
        if t in memo:
            return memo[t]
        if t in stack:
            return set()
        stack.add(t)
        out = set()
        for d in targets[t][2]:
            out.add(d)
            out |= visit(d, stack)
        stack.discard(t)
        memo[t] = out
        return out

    return {t: visit(t, set()) for t in targets}


def cycles(graph):
    """The strongly connected parts of a graph that are cycles (Tarjan)."""
    index, low, on, stack, found = {}, {}, set(), [], []
    counter = [0]

    def strong(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                strong(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1 or v in graph.get(v, ()):
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            strong(v)
    return found


def one_cycle(graph, part):
    """A path round the cycle through the first node of part, for the report."""
    members = set(part)
    start = part[0]
    path, seen = [start], {start}
    node = start
    while True:
        nxt = next((w for w in sorted(graph.get(node, ())) if w in members and (w == start or w not in seen)), None)
        if nxt is None or nxt == start:
            return path + [start]
        path.append(nxt)
        seen.add(nxt)
        node = nxt


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--map", required=True, help="the build's kyr_targets.txt")
    ap.add_argument("--root", required=True, help="the source tree")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    targets = read_map(args.map, root)
    deps = closure(targets)

    owners = defaultdict(set)  # folder -> targets
    compiled = defaultdict(set)  # source file -> targets
    for name, (folders, sources, _) in targets.items():
        for s in sources:
            compiled[s].add(name)
        for folder in set(folders) | {os.path.dirname(s) for s in sources}:
            owners[folder].add(name)

    def holders(path):
        """The targets a file belongs to (see the top of this file)."""
        if path in compiled:
            return compiled[path]
        stem = os.path.splitext(path)[0]
        for suffix in (".cpp", ".cc", ".c"):
            if stem + suffix in compiled:
                return compiled[stem + suffix]
        return owners.get(os.path.dirname(path), set())

    faults = []

    # The targets' dependencies.
    tgraph = {t: set(v[2]) for t, v in targets.items()}
    for part in cycles(tgraph):
        faults.append("targets depend on each other: " + " -> ".join(one_cycle(tgraph, part)))

    files = []
    for top in SCANNED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for fn in sorted(filenames):
                if fn.endswith(CODE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(dirpath, fn), root))

    def resolve(includer, name):
        here = os.path.normpath(os.path.join(os.path.dirname(includer), name))
        if os.path.isfile(os.path.join(root, here)):
            return here
        for r in INCLUDE_ROOTS:
            p = os.path.normpath(os.path.join(r, name))
            if os.path.isfile(os.path.join(root, p)):
                return p
        return None

    fgraph = defaultdict(set)
    checked = 0
    for path in files:
        mine = holders(path)
        in_src = path.startswith("src" + os.sep)
        if not mine:
            if in_src:
                faults.append(f"{path}: no target holds this file or its folder")
            continue
        checked += 1
        allowed = set()
        for t in mine:
            allowed |= {t} | deps[t]
        is_test = os.sep + "tests" + os.sep in os.sep + path
        with open(os.path.join(root, path), errors="replace") as f:
            for lineno, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target_file = resolve(path, m.group(1))
                if target_file is None:
                    continue
                if in_src and target_file.startswith("src" + os.sep):
                    fgraph[path].add(target_file)
                folder = os.path.dirname(target_file)
                theirs = holders(target_file)
                if theirs & allowed:
                    continue
                # A test kit: the tests/ folder of a library this test depends on.
                kit_of = owners.get(os.path.dirname(folder), set())
                if is_test and os.path.basename(folder) == "tests" and kit_of & allowed:
                    continue
                who = ", ".join(sorted(theirs)) if theirs else "no target"
                faults.append(f'{path}:{lineno}: includes "{m.group(1)}" of {folder} ({who}), '
                              f"which {', '.join(sorted(mine))} does not depend on")

    for part in cycles(fgraph):
        faults.append("files include each other: " + " -> ".join(one_cycle(fgraph, part)))

    for text in faults:
        print(text)
    print(f"include rule: {checked} files of {len(targets)} targets checked; {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
