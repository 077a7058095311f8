"""The places of a skin's windows and controls as the launcher has them: the control rectangles
of a layout from `skinview --dump` (the toolkit's own building and placing code), and the web
login pane's place in the login window, which is the program's own constant rather than a
layout's. Tests that check places on the screen or in the skin's pictures read them here, so a
layout change moves them with it.

    layout = read_layout(["skinview"], "skin", "login.xml")
    layout.size                  (996, 681)
    layout.rect("btn_gwsy")      (298, 128, 130, 43): x, y, width, height in the window
"""
import os
import re
import subprocess

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Layout:
    def __init__(self, text):
        lines = text.splitlines()
        if not lines or not lines[0].startswith("Window "):
            raise ValueError("not a skinview dump: %r" % text[:80])
        _, w, h = lines[0].split()
        self.size = (int(w), int(h))
        self.controls = []  # (class, name or "-", x, y, width, height, visible)
        for line in lines[1:]:
            cls, name, x, y, cw, ch, visible = line.split()
            self.controls.append((cls, name, int(x), int(y), int(cw), int(ch), visible == "1"))

    def rect(self, name):
        """x, y, width and height of the first control of that name."""
        for c in self.controls:
            if c[1] == name:
                return c[2:6]
        raise KeyError("no control named %r in the layout" % name)

    def centre(self, name):
        """The middle of the control (rounded down), in window coordinates."""
        x, y, w, h = self.rect(name)
        return x + w // 2, y + h // 2

    def union(self, *names):
        """The smallest rectangle (left, top, right, bottom; right and bottom exclusive) holding
        the named controls."""
        rs = [self.rect(n) for n in names]
        return (min(r[0] for r in rs), min(r[1] for r in rs), max(r[0] + r[2] for r in rs),
                max(r[1] + r[3] for r in rs))


def read_layout(skinview, skin, layout, size=None, env=None):
    """The dump of one layout of `skin` (a folder or archive); `skinview` is the command that runs
    the tool (a list, e.g. ["wine", "skinview.exe"]); `size` (w, h) places it at another size."""
    args = list(skinview) + [skin, layout, "--dump"]
    if size:
        args += ["--size", "%dx%d" % size]
    p = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                       timeout=120)
    if p.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), p.returncode, p.stderr.decode("utf-8", "replace")))
    return Layout(p.stdout.decode("utf-8"))


def pane_offset(source=SOURCE):
    """The web login pane's top-left corner in the login window (kPaneOffsetX, kPaneOffsetY of
    login/pane_place.h: the login window places it, no layout holds it)."""
    with open(os.path.join(source, "login", "pane_place.h"), encoding="utf-8") as f:
        text = f.read()
    found = [re.search(r"\bconstexpr int %s = (\d+);" % n, text) for n in ("kPaneOffsetX", "kPaneOffsetY")]
    if not all(found):
        raise ValueError("login/pane_place.h names no kPaneOffsetX/kPaneOffsetY")
    return tuple(int(m.group(1)) for m in found)


def pane_rect(skinview, skin, env=None, source=SOURCE):
    """The pane's place in the login window: x, y, width, height (the size is web.xml's)."""
    x, y = pane_offset(source)
    w, h = read_layout(skinview, skin, "web.xml", env=env).size
    return x, y, w, h
