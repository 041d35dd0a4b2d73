#!/usr/bin/python3
"""doc/ARCHITECTURE.md against the tree:
- its list of arrows is exactly what scripts/include_graph.py prints, and
  that is not empty (a graph read from nothing would match an empty list);
- no include runs up: every arrow goes to a row below its folder's in the
  page's drawing of the layers, or is drawn within its row ("a -> b");
- every folder of the tree is named on the page;
- the panorama core (panorama/) includes no GL, toolkit or window-system
  header and links, directly or through the libraries it links, no GL or
  toolkit library; the packer, the thumbnailer and the CPU frame take
  nothing from the GL side, and the CPU frame only the core's pixels and
  geometry."""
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


# What the core must not see: headers of GL, EGL, Qt and X11, and their
# libraries as CMake names them.
FORBIDDEN_HEADER = re.compile(r"#\s*include\s*<(GL/|GLES|EGL/|Q[A-Za-z]|Qt|X11/|xcb)")
FORBIDDEN_LIBRARY = re.compile(r"^(OpenGL::|PkgConfig::GLU|PkgConfig::EGL|Qt6?::|X11|.*x11)", re.I)
GL_SIDE = ("scene", "document", "view", "framework", "app", "platform/gl", "platform/x11")


def link_graph(root):
    """{target: [what it links]} from every CMakeLists.txt of the program."""
    graph = {}
    for f in include_graph.source_files(root):
        if not f.endswith("CMakeLists.txt") or f.split("/")[0] in include_graph.NOT_THE_PROGRAM:
            continue
        with open(os.path.join(root, f), encoding="utf-8") as text:
            for target, body in re.findall(r"target_link_libraries\(\s*([\w-]+)([^)]*)\)", text.read()):
                words = [w for w in body.split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                graph.setdefault(target, []).extend(words)
    return graph


def linked_from(graph, target):
    seen, todo = set(), [target]
    while todo:
        for library in graph.get(todo.pop(), []):
            if library not in seen:
                seen.add(library)
                todo.append(library)
    return seen


def check_core_rules(root, uses):
    core = [f for f in include_graph.source_files(root)
            if f.startswith("panorama/") and f.endswith((".h", ".cpp"))]
    check(len(core) >= 10, f"the panorama core is read ({len(core)} files)")
    playback = [f for f in core if f.startswith("panorama/playback/")]
    check(len(playback) >= 4, f"the playback room is part of the core, held to its rules ({len(playback)} files)")
    for f in core:
        with open(os.path.join(root, f), encoding="utf-8") as text:
            for include in FORBIDDEN_HEADER.findall(text.read()):
                check(False, f"{f} includes <{include}...>: the core stays free of GL and the toolkit")
    graph = link_graph(root)
    check("orvalen_panorama" in graph, "the core's library is found in the build files")
    for library in sorted(linked_from(graph, "orvalen_panorama")):
        check(not FORBIDDEN_LIBRARY.match(library), f"the core links {library}, no GL or toolkit library")
    for source, targets in sorted(uses.items()):
        if source.startswith("panorama/") or source == "pack":
            side = sorted(t for t in targets if t in GL_SIDE)
            check(not side, f"{source} takes nothing from the GL side ({', '.join(side) or 'none'})")
    # The thumbnailer and the CPU frame, file by file.
    for f in ("cli/Thumbnail.cpp", "cli/Thumbnail.h", "cli/ThumbnailerMain.cpp", "view/SoftwareFrame.cpp",
              "view/SoftwareFrame.h", "view/FrameProjection.cpp", "view/FrameProjection.h"):
        with open(os.path.join(root, f), encoding="utf-8") as text:
            includes = re.findall(r'#include "([^"]+)"', text.read())
        taken = sorted({include_graph.folder(i) for i in includes} & set(GL_SIDE) - {"view"})
        check(not taken, f"{f} takes nothing from the GL side ({', '.join(taken) or 'none'})")
        if f.startswith("view/"):
            core_parts = sorted({include_graph.folder(i) for i in includes if i.startswith("panorama/")})
            check(set(core_parts) <= {"panorama/pixels", "panorama/geometry"},
                  f"{f} takes only the core's pixels and geometry ({', '.join(core_parts) or 'none'})")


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
    folders |= {"/".join(p.split("/")[:2]) for p in tracked
                if p.split("/")[0] in include_graph.LAYERED and p.count("/") >= 2}
    for name in sorted(folders):
        check(re.search(r"(?<![\w/])" + re.escape(name) + r"/", page) is not None, f"the page names {name}/")
    check_core_rules(ROOT, uses)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
