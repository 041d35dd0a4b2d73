#!/usr/bin/python3
"""doc/ARCHITECTURE.md against the tree:
- its list of arrows is exactly what scripts/include_graph.py prints, and
  that is not empty (a graph read from nothing would match an empty list);
- no include runs up: every arrow goes to a row below its folder's in the
  page's drawing of the layers, or is drawn within its row ("a -> b");
- every folder of the tree is named on the page."""
import os
import re
import sys

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import include_graph  # noqa: E402

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def main():
    with open(os.path.join(ROOT, "doc", "ARCHITECTURE.md"), encoding="utf-8") as f:
        page = f.read()
    blocks = re.findall(r"```\n(.*?)```", page, re.S)
    check(len(blocks) >= 2, "the page has the drawing of the layers and the list of arrows")
    if len(blocks) < 2:
        return 1
    drawing, listed = blocks[0], blocks[1]

    uses = include_graph.arrows(ROOT)
    printed = include_graph.lines(uses)
    check(len(printed) >= 5, f"the include graph is read from the sources ({len(printed)} folders with arrows)")
    check(listed.strip().splitlines() == printed,
          "the page lists exactly the arrows include_graph.py prints:\n" + "\n".join(printed))

    # Rows of the drawing, the top row first; a folder is written "name/".
    rows = [line for line in drawing.splitlines() if line.strip()]
    rank, within = {}, set()
    for i, line in enumerate(rows):
        for name in re.findall(r"(?<![\w/-])([a-z0-9]+(?:/[a-z0-9]+)?)/(?![\w])", line):
            rank[name] = len(rows) - i
        for a, b in re.findall(r"([a-z0-9/]+)/ -> ([a-z0-9/]+)/", line):
            within.add((a, b))
    for source, targets in sorted(uses.items()):
        check(source in rank, f"{source} is drawn in the layers")
        for target in sorted(targets):
            ok = source in rank and target in rank and (rank[target] < rank[source] or (source, target) in within)
            check(ok, f"{source} -> {target} runs down the layers "
                      f"(rows {rank.get(source)} and {rank.get(target)}, counted from the bottom)")

    tracked = include_graph.source_files(ROOT)
    folders = {p.split("/")[0] for p in tracked if "/" in p and not p.startswith(".")}
    folders |= {"/".join(p.split("/")[:2]) for p in tracked if p.startswith("platform/") and p.count("/") >= 2}
    for name in sorted(folders):
        check(re.search(r"(?<![\w/])" + re.escape(name) + r"/", page) is not None, f"the page names {name}/")
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
