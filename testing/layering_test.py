#!/usr/bin/python3
"""The include rules of the source tree, checked on its #include lines:

    layering_test.py SOURCE_DIR      checks the tree; exit code 1 and one line per fault
    layering_test.py --self-test     checks the checker on small trees of its own

Two rules, each a table below:
  LAYERS      every listed folder and the folders its files may include besides its own; what
              those may include is allowed too (the rule is transitive). A folder that is not
              listed follows the nearest listed folder above it. An include of any other folder
              of the tree is a fault: for toolkit/, anything outside it (app/, login/, game/,
              testing/, skintools/, ...).
  NO_CIRCLES  folders whose units must not include each other in a circle. A unit is a header
              and its sources (foo.h, foo.cpp, foo_win.cpp); a circle is reported with the include
              line of every step.
Tests and their helpers (..._test.cpp, ..._win_test.cpp, ..._fuzz.cpp, ..._test_util.h,
test_util.h, anything under a testdata/ folder) may also include TEST_SUPPORT and what TEST_REACH
gives their folder, and take no part in the circles.

An include names a folder of the tree by its first path component ("toolkit/win/ui_manager.h");
one that climbs with ".." is resolved against the including file's folder. Includes of anything
else (<windows.h>, "stb_image.h") are the platform's and not checked.
"""
import os
import re
import sys
import tempfile

# Lowest first: the toolkit's folders, then the launcher's, each above what it uses (toolkit <- the
# part the stages share <- game <- login <- app; skin/ holds the resource numbers the game window
# names and the control names the windows look up, which the skin tools check).
LAYERS = {
    "toolkit": [],
    "toolkit/base": [],
    "toolkit/archive": [],
    "toolkit/markup": [],
    "toolkit/picture": [],
    "toolkit/frame": [],
    "toolkit/layout": ["toolkit/base", "toolkit/markup"],
    "toolkit/win": ["toolkit/layout", "toolkit/archive", "toolkit/picture", "toolkit/frame"],
    "toolkit/activex": ["toolkit/win"],
    "skin": ["toolkit/layout"],
    "site": ["toolkit", "skin"],
    "game": ["site", "skin"],
    "login": ["game"],
    "app": ["login"],
    "skintools": ["toolkit", "skin"],
}

NO_CIRCLES = ["toolkit/win"]

TEST_SUPPORT = ["testing/testsupport", "testing/standins"]

# What tests of a folder may include besides: the stage tests of game/ and login/ start the
# launcher itself as their fixture, and so does the skin tools' screenshot test (skinview against
# the running login window).
TEST_REACH = {"game": ["app"], "login": ["app"], "skin": ["toolkit"], "skintools": ["app"]}

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inl")
TEST_FILE = re.compile(r"(_test\.cpp|_fuzz\.cpp|_test_util\.h|^test_util\.h)$")
TEST_FOLDER = "testdata"  # the tests' own programs and files
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def layer_of(path):
    """The listed folder whose rule a file follows, or None."""
    best = None
    for folder in LAYERS:
        if under(path, folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allowed_folders(layer):
    """The layer's own folder and every folder it may include, directly or through another."""
    seen, todo = set(), [layer]
    while todo:
        folder = todo.pop()
        if folder in seen:
            continue
        seen.add(folder)
        todo.extend(d for f, deps in LAYERS.items() if under(f, folder) or f == layer_of(folder) for d in deps)
    return seen


def includes_of(root, rel, top_folders):
    """(line number, included path in the tree) for every include of the file that names the tree."""
    out = []
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(2).replace("\\", "/")
            if name.split("/")[0] in top_folders:
                out.append((n, os.path.normpath(name).replace(os.sep, "/")))
            elif ".." in name.split("/"):
                target = os.path.normpath(os.path.join(os.path.dirname(rel), name)).replace(os.sep, "/")
                out.append((n, target))
    return out


def source_files(root, folder):
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def is_test(rel):
    return bool(TEST_FILE.search(os.path.basename(rel))) or TEST_FOLDER in rel.split("/")[:-1]


def unit_of(rel):
    stem = os.path.splitext(os.path.basename(rel))[0]
    return stem[:-4] if stem.endswith("_win") else stem


def tangles(graph):
    """The sets of two or more nodes that all reach each other (strongly connected components)."""
    index, low, stack, on_stack, out = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            part = set()
            while True:
                top = stack.pop()
                on_stack.discard(top)
                part.add(top)
                if top == node:
                    break
            if len(part) > 1:
                out.append(part)

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(out, key=sorted)


def circle_in(graph, part):
    """One circle through the first node of `part`, inside it (the node repeated at the end)."""
    start = min(part)
    came_from, todo = {start: None}, [start]
    while todo:  # breadth first: the shortest way back to the start
        node = todo.pop(0)
        for nxt in sorted(graph.get(node, {})):
            if nxt == start:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return path[::-1] + [start]
            if nxt in part and nxt not in came_from:
                came_from[nxt] = node
                todo.append(nxt)
    return [start, start]


def check(root):
    """The faults of the tree at `root`, one line each (empty when it keeps the rules)."""
    top_folders = {e for e in os.listdir(root) if os.path.isdir(os.path.join(root, e)) and not e.startswith(".")}
    faults = []
    roots = sorted({f.split("/")[0] for f in LAYERS} | {f.split("/")[0] for f in NO_CIRCLES})
    files = [rel for top in roots if os.path.isdir(os.path.join(root, top)) for rel in source_files(root, top)]
    included = {rel: includes_of(root, rel, top_folders) for rel in files}

    for rel in files:
        layer = layer_of(rel)
        if layer is None:
            continue
        allowed = allowed_folders(layer)
        if is_test(rel):
            allowed |= set(TEST_SUPPORT)
            for reach in TEST_REACH.get(layer, []):
                allowed |= allowed_folders(reach)
        for line, target in included[rel]:
            if not any(under(target, folder) for folder in allowed):
                faults.append(f"{rel}:{line}: includes {target}, above or beside its layer {layer}/"
                              f" (it may include {', '.join(sorted(f + '/' for f in allowed))})")

    for folder in NO_CIRCLES:
        units = {}  # unit -> its files
        for rel in files:
            if os.path.dirname(rel) == folder and not is_test(rel):
                units.setdefault(unit_of(rel), []).append(rel)
        headers = {rel: unit for unit, rels in units.items() for rel in rels}
        graph = {}  # unit -> {unit it includes: (file, line, header)}
        for unit, rels in units.items():
            for rel in rels:
                for line, target in included[rel]:
                    other = headers.get(target)
                    if other and other != unit:
                        graph.setdefault(unit, {}).setdefault(other, (rel, line, target))
        for part in tangles(graph):
            circle = circle_in(graph, part)
            steps = "; ".join(f"{os.path.basename(graph[a][b][0])}:{graph[a][b][1]} includes {graph[a][b][2]}"
                              for a, b in zip(circle, circle[1:]))
            others = sorted(part - set(circle))
            tail = f"; {', '.join(others)} {'belongs' if len(others) == 1 else 'belong'} to it as well" if others else ""
            faults.append(f"{folder}/: circle of includes {' -> '.join(circle)} ({steps}{tail})")
    return faults


# ---------------------------------------------------------------- the checker's own cases

CLEAN = {
    "toolkit/base/wide.h": "#include <string>\n",
    "toolkit/layout/controls.h": '#include "toolkit/base/wide.h"\n',
    "toolkit/win/ui_manager.h": '#include <windows.h>\n#include "toolkit/layout/controls.h"\n',
    "toolkit/win/ui_manager.cpp": '#include "toolkit/win/ui_manager.h"\n#include "toolkit/win/picture_cache.h"\n',
    "toolkit/win/picture_cache.h": '#include "toolkit/base/wide.h"\n',
    "toolkit/win/picture_cache.cpp": '#include "toolkit/win/picture_cache.h"\n',
    "toolkit/win/paint_win_test.cpp": '#include "toolkit/win/ui_manager.h"\n#include "testing/testsupport/util.h"\n',
    "toolkit/activex/activex.cpp": '#include "toolkit/win/ui_manager.h"\n#include "toolkit/layout/controls.h"\n',
    "app/main.cpp": '#include "toolkit/win/ui_manager.h"\n',
    "testing/testsupport/util.h": "",
    "login/login_wnd.h": '#include "game/game_wnd.h"\n',
    "game/game_wnd.h": '#include "site/messages.h"\n#include "toolkit/win/ui_manager.h"\n',
    "game/game_stage_win_test.cpp": '#include "app/launcher.h"\n#include "testing/testsupport/util.h"\n',
    "site/messages.h": '#include "toolkit/base/wide.h"\n',
    "site/testdata/recorder_win.cpp": '#include "testing/standins/record.h"\n',
    "app/launcher.h": '#include "login/login_wnd.h"\n',
    "testing/standins/record.h": "",
}

# (label, files added to the clean tree, what the one fault must say; None: no fault)
CASES = [
    ("the clean tree", {}, None),
    ("a toolkit file includes app/", {"toolkit/win/launcher.cpp": '#include "app/main.h"\n'},
     "toolkit/win/launcher.cpp:1: includes app/main.h"),
    ("a toolkit header includes login/ below other lines",
     {"toolkit/layout/values.h": '#include <vector>\n\n#  include "login/login_wnd.h"\n'},
     "toolkit/layout/values.h:3: includes login/login_wnd.h"),
    ("a relative include climbs out of toolkit/", {"toolkit/frame/frame.cpp": '#include "../../game/game_wnd.h"\n'},
     "toolkit/frame/frame.cpp:1: includes game/game_wnd.h"),
    ("a toolkit product file includes the test support", {"toolkit/win/probe.cpp": '#include "testing/testsupport/util.h"\n'},
     "toolkit/win/probe.cpp:1: includes testing/testsupport/util.h"),
    ("a lower toolkit folder includes a higher one", {"toolkit/layout/host.h": '#include "toolkit/win/ui_manager.h"\n'},
     "toolkit/layout/host.h:1: includes toolkit/win/ui_manager.h, above or beside its layer toolkit/layout/"),
    ("a new toolkit folder includes testing/", {"toolkit/extra/x.cpp": '#include "testing/probe/probe.h"\n'},
     "toolkit/extra/x.cpp:1: includes testing/probe/probe.h, above or beside its layer toolkit/"),
    ("two units of toolkit/win include each other through a source",
     {"toolkit/win/picture_cache.cpp": '#include "toolkit/win/picture_cache.h"\n#include "toolkit/win/ui_manager.h"\n'},
     "toolkit/win/: circle of includes picture_cache -> ui_manager -> picture_cache (picture_cache.cpp:2 includes"
     " toolkit/win/ui_manager.h; ui_manager.cpp:2 includes toolkit/win/picture_cache.h)"),
    ("a circle of three units through a _win source",
     {"toolkit/win/skin_source.h": "", "toolkit/win/skin_source_win.cpp": '#include "toolkit/win/ui_manager.h"\n',
      "toolkit/win/picture_cache.h": '#include "toolkit/win/skin_source.h"\n'},
     "toolkit/win/: circle of includes picture_cache -> skin_source -> ui_manager -> picture_cache"),
    ("two circles that share a unit are one fault naming every unit",
     {"toolkit/win/picture_cache.cpp": '#include "toolkit/win/picture_cache.h"\n#include "toolkit/win/ui_manager.h"\n',
      "toolkit/win/tooltip.h": '#include "toolkit/win/ui_manager.h"\n',
      "toolkit/win/ui_manager.h": '#include "toolkit/layout/controls.h"\n#include "toolkit/win/tooltip.h"\n'},
     "toolkit/win/: circle of includes picture_cache -> ui_manager -> picture_cache (picture_cache.cpp:2 includes"
     " toolkit/win/ui_manager.h; ui_manager.cpp:2 includes toolkit/win/picture_cache.h; tooltip belongs"),
    ("the shared part includes the game", {"site/link_open.cpp": '#include "game/game_wnd.h"\n'},
     "site/link_open.cpp:1: includes game/game_wnd.h, above or beside its layer site/"),
    ("the game includes the login stage", {"game/title_fetch.cpp": '#include "login/login_wnd.h"\n'},
     "game/title_fetch.cpp:1: includes login/login_wnd.h, above or beside its layer game/"),
    ("the login stage includes the entry", {"login/web_wnd.cpp": '#include "app/launcher.h"\n'},
     "login/web_wnd.cpp:1: includes app/launcher.h, above or beside its layer login/"),
    ("a game product file reaches for the launcher fixture", {"game/game_wnd.cpp": '#include "app/launcher.h"\n'},
     "game/game_wnd.cpp:1: includes app/launcher.h, above or beside its layer game/"),
    ("a test that includes everything makes no circle",
     {"toolkit/win/picture_cache_win_test.cpp": '#include "toolkit/win/ui_manager.h"\n'}, None),
]


def self_test():
    failed = 0
    for label, extra, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in {**CLEAN, **extra}.items():
                os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            faults = check(root)
        ok = not faults if expected is None else len(faults) == 1 and faults[0].startswith(expected)
        if not ok:
            failed += 1
            print(f"FAIL {label}: actual {faults or 'no fault'}, expected {expected or 'no fault'}")
    print(f"{len(CASES) - failed} of {len(CASES)} cases as expected")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"includes keep their layers ({', '.join(sorted(LAYERS))}); no circle in {', '.join(NO_CIRCLES)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
