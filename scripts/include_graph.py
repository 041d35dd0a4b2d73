#!/usr/bin/env python3
"""Prints which folder of the program includes which, from the #include lines
of the tracked sources (tests, benchmarks and fuzz targets left out): the
arrows doc/ARCHITECTURE.md lists, which tests/tree/architecture_test.py
compares with this output."""
import collections
import os
import re
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_THE_PROGRAM = ("tests", "bench", "fuzz")


def folder(path):
    parts = path.split("/")
    return "platform/" + parts[1] if parts[0] == "platform" else parts[0]


def arrows(root=ROOT):
    """{folder: set of folders it includes from}"""
    files = subprocess.run(["git", "ls-files", "*.h", "*.cpp"], cwd=root, capture_output=True, text=True,
                           check=True).stdout.split()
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
