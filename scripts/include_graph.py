#!/usr/bin/env python3
"""Prints which folder of the program includes which, from the #include lines
of the sources (tests, benchmarks and fuzz targets left out): the arrows
doc/ARCHITECTURE.md lists, which tests/tree/architecture_test.py compares
with this output. The tree is read as it lies, without git, so that a
source tarball checks the same."""
import collections
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_THE_PROGRAM = ("tests", "bench", "fuzz")
# Folders whose subfolders are layers of their own.
LAYERED = ("platform", "panorama")


def folder(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] in LAYERED and len(parts) > 2 else parts[0]


def source_files(root=ROOT):
    """Every file of the tree, relative to root, "/" between folders; hidden
    folders and build trees (any folder holding a CMakeCache.txt, with the
    code generated there) left out."""
    found = []
    for here, folders, files in os.walk(root):
        folders[:] = sorted(d for d in folders if not d.startswith(".") and
                            not os.path.exists(os.path.join(here, d, "CMakeCache.txt")))
        relative = os.path.relpath(here, root)
        found += [f if relative == "." else f"{relative}/{f}".replace(os.sep, "/") for f in sorted(files)]
    return found


def arrows(root=ROOT):
    """{folder: set of folders it includes from}"""
    files = [f for f in source_files(root) if f.endswith((".h", ".cpp"))]
    uses = collections.defaultdict(set)
    for f in files:
        source = folder(f)
        if source in NOT_THE_PROGRAM:
            continue
        with open(os.path.join(root, f), encoding="utf-8") as text:
            for include in re.findall(r'#include "([^"]+/[^"]+)"', text.read()):
                target = folder(include)
                if target != source:
                    uses[source].add(target)
    return uses


def lines(uses):
    return [f"{source} -> {', '.join(sorted(uses[source]))}" for source in sorted(uses)]


if __name__ == "__main__":
    print("\n".join(lines(arrows())))
