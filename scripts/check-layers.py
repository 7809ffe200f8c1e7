#!/usr/bin/env python3
"""Checks the includes between the folders of src/ against the layers.

Two rules, both read from the `#include "folder/File.h"` lines of src/:
- an include goes down the layers (or stays in its folder), unless its edge
  is in ALLOWED_UPWARD below;
- no two modules (a header and its source, src/core/Light.h and .cpp) reach
  each other, directly or in a circle, except through the edges in
  ALLOWED_MODULE_EDGES.

Prints every offence and exits 1; prints the edge counts and exits 0 otherwise.
Usage: check-layers.py [src folder]
"""
import os
import re
import sys
from collections import defaultdict

# Bottom to top: a folder may include its own files and those of any folder
# below it.
LAYERS = [
    "platform",  # the OS seams: paths, whole-file reads, GL lookup, messages
    "material",  # material reader and the texture registry
    "gl",        # GL wrappers: entry points, shaders, arrays, material binding, light-scattering target
    "model",     # MD5 readers, skinning, creatures (their buffers and draws)
    "scene",     # configuration and scene readers, surfaces
    "core",      # the Engine record, start-up, the frame, lights, camera, keys
]

# Upward includes that exist today, each with the reason it is still there.
# (from folder, included header)
ALLOWED_UPWARD = {
    # The value types and their arithmetic, used at every level; they belong
    # in a folder of their own below platform.
    ("gl", "core/Types.h"),
    ("model", "core/Types.h"),
    ("model", "core/Float3.h"),
    ("scene", "core/Types.h"),
    # The engine record: the readers fill it, and a few loaders and draws read
    # their settings from it (the model and shader folders, the render size,
    # the creature shader's tangent location) instead of being handed them.
    ("gl", "core/Engine.h"),
    ("model", "core/Engine.h"),
    ("scene", "core/Engine.h"),
    # The scene reader makes the lights; the shafts' shader projects its light.
    ("scene", "core/Light.h"),
    ("gl", "core/Light.h"),
}

# Module edges left out of the cycle check, (from module, to module).
ALLOWED_MODULE_EDGES = {
    # The record everyone reads: its header declares Engine's members and
    # includes nothing of src, while Engine.cpp (start-up) and the frame call
    # into everything. The cycles through it are that one hub.
    ("*", "core/Engine"),
    # The MD5 mesh reader and the skinning layout fill a Creature that
    # includes their headers.
    ("model/Md5Mesh", "model/Creature"),
    ("model/Skinning", "model/Creature"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([A-Za-z0-9_]+)\.h"')


def read_includes(src):
    """(file relative to src, folder, included 'folder/File.h') for every include."""
    found = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m:
                        found.append((folder + "/" + name, folder, m.group(1) + "/" + m.group(2) + ".h"))
    return found


def module_of(path):
    return os.path.splitext(path)[0]


def find_cycle(edges):
    """One cycle of the directed graph as a list of nodes, or None."""
    colour = {}
    stack = []

    def visit(node):
        colour[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if colour.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in colour:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        stack.pop()
        colour[node] = 2
        return None

    for node in sorted(edges):
        if node not in colour:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    rank = {name: i for i, name in enumerate(LAYERS)}
    includes = read_includes(src)
    problems = []
    used_upward = set()
    folder_edges = defaultdict(int)

    for path, folder, header in includes:
        target = header.split("/")[0]
        if folder not in rank:
            problems.append("%s: folder '%s' is in no layer; add it to LAYERS" % (path, folder))
            continue
        if target not in rank:
            problems.append("%s includes %s: folder '%s' is in no layer" % (path, header, target))
            continue
        if not os.path.exists(os.path.join(src, header)):
            problems.append("%s includes %s, which does not exist" % (path, header))
            continue
        if target != folder:
            folder_edges[(folder, target)] += 1
        if rank[target] > rank[folder]:
            if (folder, header) in ALLOWED_UPWARD:
                used_upward.add((folder, header))
            else:
                problems.append("%s includes %s: %s is above %s; move the code down, hand it what it "
                                "needs, or (with a reason) add the edge to ALLOWED_UPWARD"
                                % (path, header, target, folder))

    for edge in sorted(ALLOWED_UPWARD - used_upward):
        print("note: allowed upward edge %s -> %s is no longer used; remove it" % edge)

    modules = defaultdict(set)
    used_module_edges = set()
    for path, _, header in includes:
        source, target = module_of(path), module_of(header)
        if source == target:
            continue
        for allowed in (("*", target), (source, target)):
            if allowed in ALLOWED_MODULE_EDGES:
                used_module_edges.add(allowed)
                break
        else:
            modules[source].add(target)
    for edge in sorted(ALLOWED_MODULE_EDGES - used_module_edges):
        print("note: allowed module edge %s -> %s is no longer used; remove it" % edge)
    cycle = find_cycle(modules)
    if cycle:
        problems.append("modules include each other: " + " -> ".join(cycle))

    if problems:
        for problem in problems:
            print("error: " + problem)
        return 1
    total = sum(folder_edges.values())
    upward = sum(1 for _, folder, header in includes
                 if header.split("/")[0] != folder and rank[header.split("/")[0]] > rank[folder])
    print("layers ok: %d includes between folders over %d folder pairs, %d of them upward and allowed"
          % (total, len(folder_edges), upward))
    for (a, b), n in sorted(folder_edges.items()):
        print("  %-8s -> %-8s %d%s" % (a, b, n, "  (upward)" if rank[b] > rank[a] else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
