#!/usr/bin/env python3
"""Checks the includes between the folders of src/ against the layers.

Two rules, both read from the `#include "folder/File.h"` lines of src/:
- an include goes down the layers (or stays in its folder), unless that very
  file-to-header edge is in ALLOWED_UPWARD below;
- no two modules (a header and its source, src/frame/Light.h and .cpp) reach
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
    "math",      # the value types: vectors, matrices, quaternions, boxes
    "platform",  # the OS seams: paths, whole-file reads, GL lookup, messages
    "material",  # material reader and the texture registry
    "gl",        # GL wrappers: entry points, shaders, arrays, material binding, light-scattering target
    "model",     # MD5 readers, skinning, creatures (their buffers and draws)
    "scene",     # configuration and scene readers, surfaces
    "engine",    # the Engine record: settings, flags, lists and GL objects
    "frame",     # the pass table and its walker, scene drawing, lights and shadow maps, culling, shafts
    "tools",     # command line, --check, screenshots, overlay, statistics, inspection, debug views
    "app",       # main, start-up and the event loop, the keyboard handlers
]

# Upward includes that exist today, file to file, each with the reason it is
# still there. A new file that needs one must be added here by name.
# (including file, included header)
ALLOWED_UPWARD = {
    # The readers fill the record.
    ("scene/ConfigReader.cpp", "engine/Engine.h"),
    ("scene/SceneReader.cpp", "engine/Engine.h"),
    # Loaders and draws that read their settings from the record instead of
    # being handed them: the model folder, the creature shader's tangent
    # location, the shader folder and the shadow texel, the render size.
    ("model/Creature.cpp", "engine/Engine.h"),
    ("scene/Surface.cpp", "engine/Engine.h"),
    ("gl/ShaderProgram.cpp", "engine/Engine.h"),
    ("gl/MaterialTextures.cpp", "engine/Engine.h"),
    # The shafts' shader divides the light's place on screen by the render size.
    ("gl/LightScattering.cpp", "engine/Engine.h"),
}

# Module edges left out of the cycle check, (from module, to module), each
# named: no wildcards.
ALLOWED_MODULE_EDGES = {
    # The MD5 mesh reader and the skinning layout fill a Creature that
    # includes their headers.
    ("model/Md5Mesh", "model/Creature"),
    ("model/Skinning", "model/Creature"),
}

# "folder/File.h", "../folder/File.h", "./File.h" or "File.h" (beside the includer).
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_./]+\.h)"')


def resolve(src, including, written):
    """The included header as 'folder/File.h' relative to src, or None when it
    names no file of src. A path relative to the including file wins, as it
    does for the compiler; then one relative to src."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), written))
    for candidate in (beside, os.path.normpath(written)):
        if candidate.startswith("..") or os.path.isabs(candidate):
            continue
        if os.path.exists(os.path.join(src, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def read_includes(src):
    """(file relative to src, folder, included 'folder/File.h') for every include
    of a file of src, its path resolved; unresolved ones as (file, folder, None, written)."""
    found = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            including = folder + "/" + name
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    written = m.group(1)
                    header = resolve(src, including, written)
                    if header is None:
                        # A header outside src (the system's) has no folder of ours.
                        if "/" in written and written.split("/")[0] in LAYERS or written.startswith("."):
                            found.append((including, folder, "missing:" + written))
                        continue
                    found.append((including, folder, header))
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
    # A small tree of a test: the real tree's allowed edges are not all in it.
    fixture = os.path.realpath(src) != os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    includes = read_includes(src)
    problems = []
    used_upward = set()
    folder_edges = defaultdict(int)

    for path, folder, header in includes:
        if header.startswith("missing:"):
            problems.append("%s includes %s, which does not exist" % (path, header[len("missing:"):]))
            continue
        target = header.split("/")[0]
        if folder not in rank:
            problems.append("%s: folder '%s' is in no layer; add it to LAYERS" % (path, folder))
            continue
        if target not in rank:
            problems.append("%s includes %s: folder '%s' is in no layer" % (path, header, target))
            continue
        if target != folder:
            folder_edges[(folder, target)] += 1
        if rank[target] > rank[folder]:
            if (path, header) in ALLOWED_UPWARD:
                used_upward.add((path, header))
            else:
                problems.append("%s includes %s: %s is above %s; move the code down, hand it what it "
                                "needs, or (with a reason) add the edge to ALLOWED_UPWARD"
                                % (path, header, target, folder))

    for edge in sorted(ALLOWED_UPWARD - used_upward) if not fixture else ():
        print("note: allowed upward edge %s -> %s is no longer used; remove it" % edge)

    modules = defaultdict(set)
    used_module_edges = set()
    for path, _, header in includes:
        if header.startswith("missing:"):
            continue
        source, target = module_of(path), module_of(header)
        if source == target:
            continue
        if (source, target) in ALLOWED_MODULE_EDGES:
            used_module_edges.add((source, target))
        else:
            modules[source].add(target)
    for edge in sorted(ALLOWED_MODULE_EDGES - used_module_edges) if not fixture else ():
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
