#!/usr/bin/python3
"""End-to-end scenarios of the launcher: the shipped exe (test build: all four hosts on the
harness's loopback server) started as its own process under Wine on the harness's Xvfb, driven
with real mouse and keyboard input (xdotool) and with the probe (testing/probe), and checked
through its windows, its exit code, the files it writes, the requests the loopback server saw and
screenshots.

    harness.py --build BUILD_DIR [SCENARIO...]  run the scenarios (numbers or names; default all)
    harness.py --list                           list the scenarios

This module is the harness: the launcher process, the probe, the loopback server, the mouse and
keyboard, screenshots, checks and the runner. Each scenario is a module of its own beside it,
sNN_name.py, whose function sNN_name(ctx) is the scenario (its docstring's first line the summary);
the runner and the CMake file find them by that file name, so a new file is a new scenario and a
new ctest case (after the next configure).

Environment (ctest sets it, see CMakeLists.txt): QV_HARNESS_DIR (the harness's display file),
QV_WINEPREFIX, QV_TEST_PORT. QV_E2E_SOAK_ROUNDS sets the rounds of the soak (default 50);
QV_E2E_LAUNCHER runs the scenarios against another launcher exe than BUILD_DIR/app/Quorvane.exe.

Screenshots of every stage: BUILD_DIR/screenshots/e2e/SS-NN-name.png (SS the scenario, NN the
step), so that reading them in name order shows the launcher the way a player saw it.
Lines starting "WINE:" name behaviour that differs from Windows and how the check deals with it.
The last line is the summary: "e2e: P passed, F failed in T s".
"""
import argparse
import importlib
import json
import os
import queue
import re
import subprocess
import sys
import threading
import time
import traceback
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "skintools"))
import layout_dump  # noqa: E402

WM_CLOSE = 0x0010
WM_SYSCOMMAND = 0x0112
WM_RBUTTONUP = 0x0205
WM_LBUTTONDBLCLK = 0x0203
SC_CLOSE = 0xF060
SC_RESTORE = 0xF120
WM_TRAY_NOTIFY = 1127
IDI_GAME = 107
IDOK, IDYES, IDNO = 1, 6, 7
WS_CAPTION = 0x00C00000
WS_MAXIMIZEBOX = 0x00010000
WS_EX_LAYERED = 0x00080000

LOGIN_CLASS = "GameLoginWnd"
GAME_CLASS = "游戏登陆器"  # the pane and the game window share it; the pane has an owner
EXIT_TEXT = "确定要退出《Quorvane》吗？"
EXIT_CAPTION = "提示："
FAIL_TEXT = "加载资源文件失败"


class Failure(Exception):
    pass


def check(cond, what, actual=None, expected=None):
    if not cond:
        msg = what
        if actual is not None or expected is not None:
            msg += "\n    actual:   %r\n    expected: %r" % (actual, expected)
        raise Failure(msg)


def wait_for(fn, timeout, what, interval=0.05):
    """Polls fn until it returns something true; returns that value, or fails after timeout."""
    end = time.time() + timeout
    last = None
    while True:
        last = fn()
        if last:
            return last
        if time.time() > end:
            raise Failure("timed out after %.1f s waiting for: %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- Wine and the harness

class Env:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        harness = os.environ.get("QV_HARNESS_DIR", os.path.join(self.build, "harness"))
        self.prefix = os.environ.get("QV_WINEPREFIX", os.path.join(self.build, "wineprefix"))
        port = os.environ.get("QV_TEST_PORT")
        if not port:
            port_file = os.path.join(self.build, "test-port")
            port = open(port_file).read().strip() if os.path.exists(port_file) else ""
        check(port, "QV_TEST_PORT is not set")
        self.port = int(port)
        display_file = os.path.join(harness, "display")
        check(os.path.exists(display_file), "the harness is not running (no %s)" % display_file)
        self.display = open(display_file).read().strip()
        self.wine_env = dict(os.environ)
        self.wine_env.update({
            "WINEPREFIX": self.prefix, "WINEARCH": "win32", "DISPLAY": self.display,
            "WINEDEBUG": os.environ.get("WINEDEBUG", "-all"),
            "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"),
        })
        self.exe = os.environ.get("QV_E2E_LAUNCHER") or os.path.join(self.build, "app", "Quorvane.exe")
        self.probe_exe = os.path.join(self.build, "testing", "probe", "qvprobe.exe")
        self.restool_exe = os.path.join(self.build, "testing", "restool", "qvrestool.exe")
        self.skinview_exe = os.path.join(self.build, "skintools", "skinview.exe")
        self.layouts = Layouts(self)
        self.standins = os.path.join(self.build, "testing", "standins")
        self.work = os.path.join(self.build, "e2e")
        self.shots = os.path.join(self.build, "screenshots", "e2e")
        os.makedirs(self.work, exist_ok=True)
        os.makedirs(self.shots, exist_ok=True)
        for f in (self.exe, self.probe_exe, self.restool_exe, self.skinview_exe,
                  os.path.join(self.standins, "IEXPLORE.exe")):
            check(os.path.exists(f), "not built: %s" % f)

    def host(self):
        return "127.0.0.1:%d" % self.port

    def url(self, path):
        return "http://%s%s" % (self.host(), path)


class Layouts:
    """The skin's layouts as the toolkit places them (skinview --dump of the skin folder, see
    skintools/layout_dump.py), each read once: the places the scenarios click and check."""

    def __init__(self, env):
        self.command = [os.path.join(SOURCE, "scripts", "wine", "winerun"), env.skinview_exe]
        self.skin = os.path.join(SOURCE, "skin")
        self.cache = {}

    def get(self, name, size=None):
        if (name, size) not in self.cache:
            self.cache[(name, size)] = layout_dump.read_layout(self.command, self.skin, name, size)
        return self.cache[(name, size)]

    def login(self):
        return self.get("login.xml")

    def game(self, width=None, height=None):
        """The game window's layout, placed at that size (default: the layout's own)."""
        return self.get("GameWnd.xml", (width, height) if width else None)

    def pane(self):
        """The web login pane in the login window: x, y, width, height."""
        x, y = layout_dump.pane_offset(SOURCE)
        return (x, y) + self.get("web.xml").size


def winpath(path):
    """The Windows name of a Unix path in the prefix's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Probe:
    """One qvprobe process in serve mode: a command per line, JSON lines back, "." at the end."""

    def __init__(self, env, tag="probe"):
        # Wine's messages about the probe (a crash report, say) go to a log of its own.
        self.err = open(os.path.join(env.work, "%s.log" % tag), "wb")
        self.proc = subprocess.Popen(["wine", env.probe_exe, "serve"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.err, env=env.wine_env,
                                     cwd=env.work)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\r\n"))
        self.lines.put(None)

    def __call__(self, *words, timeout=30):
        line = " ".join('"%s"' % w if (" " in str(w) or not str(w)) else str(w) for w in words)
        self.proc.stdin.write((line + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        out = []
        end = time.time() + timeout
        while True:
            try:
                got = self.lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                raise Failure("the probe did not answer %r" % line)
            if got is None:
                raise Failure("the probe ended (code %s, see %s) while answering %r"
                              % (self.proc.poll(), self.err.name, line))
            if got == ".":
                break
            if got:
                out.append(json.loads(got))
        for o in out:
            if "error" in o:
                raise Failure("probe %r: %s" % (line, o["error"]))
        return out

    def one(self, *words, **kw):
        out = self(*words, **kw)
        return out[0] if out else {}

    def close(self):
        try:
            self.proc.stdin.write(b"quit\n")
            self.proc.stdin.flush()
            self.proc.wait(5)
        except Exception:
            self.proc.kill()
        self.err.close()


class Server:
    def __init__(self, env):
        self.base = "http://127.0.0.1:%d" % env.port

    def _req(self, method, target, body=None):
        req = urllib.request.Request(self.base + target, data=body, method=method)
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.read()

    def reset(self, prefix):
        self._req("POST", "/__reset?prefix=" + urllib.request.quote(prefix, safe=""))

    def script(self, path, **fields):
        fields["path"] = path
        self._req("POST", "/__script", json.dumps(fields).encode("utf-8"))

    def log(self, prefix):
        data = self._req("GET", "/__log?prefix=" + urllib.request.quote(prefix, safe=""))
        nl = data.index(b"\n")
        count = int(data[:nl])
        pos = nl + 1
        out = []
        for _ in range(count):
            nl = data.index(b"\n", pos)
            n = int(data[pos:nl])
            out.append(data[nl + 1:nl + 1 + n].decode("latin-1"))
            pos = nl + 1 + n
        return out


# ---------------------------------------------------------------- the launcher process

class Launcher:
    def __init__(self, ctx, exe, tag):
        self.ctx = ctx
        self.exe = exe
        self.tag = tag
        name = os.path.basename(exe)
        before = {p["pid"] for p in ctx.probe("procs", name)}
        self.out = open(os.path.join(ctx.env.work, "launcher-%s.log" % tag), "wb")
        env = dict(ctx.env.wine_env)
        env["QV_IEXPLORE_LOG"] = winpath(ctx.iexplore_log)
        # Links start the IEXPLORE stand-in by the full path that the harness registered in App
        # Paths; the current folder plays no part.
        self.proc = subprocess.Popen(["wine", exe], cwd=ctx.env.work, env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=subprocess.STDOUT)
        self.started = time.time()

        def new_pid():
            if self.proc.poll() is not None:
                raise Failure("%s exited at once with code %s" % (name, self.proc.returncode))
            fresh = [p["pid"] for p in ctx.probe("procs", name) if p["pid"] not in before]
            return fresh[0] if fresh else None

        self.pid = wait_for(new_pid, 20, "the process of %s" % name)

    def windows(self):
        return self.ctx.probe("list", self.pid) if self.alive() else []

    def alive(self):
        return self.proc.poll() is None

    def login(self):
        for w in self.windows():
            if w["class"] == LOGIN_CLASS:
                return w
        return None

    def pane(self, login=None):
        login = login or self.login()
        for w in self.windows():
            if login and w["class"] == GAME_CLASS and w["owner"] == login["hwnd"]:
                return w
        return None

    def games(self):
        return [w for w in self.windows() if w["class"] == GAME_CLASS and w["owner"] == 0]

    def game(self):
        g = self.games()
        return g[0] if g else None

    def window(self, hwnd):
        w = self.ctx.probe.one("win", hwnd)
        return w if w.get("exists") else None

    def msgbox(self):
        if not self.alive():
            return None
        b = self.ctx.probe.one("msgbox", self.pid)
        return b if b.get("found", True) else None

    def painted_msgbox(self, what, timeout=10):
        """Waits for a message box of this process whose icon is on the screen already (the icon
        is recognised from the screen's pixels); after the time is up returns the box as it is."""
        box = wait_for(self.msgbox, timeout, what)
        end = time.time() + 3
        while box and box["icon"] == "none" and time.time() < end:
            time.sleep(0.05)
            box = self.msgbox() or box
        return box

    def wait_ready(self, timeout=20):
        """Waits for the login stage: login window and pane visible, the pane on its place."""
        def ready():
            lw = self.login()
            pw = self.pane(lw) if lw else None
            offset = self.ctx.env.layouts.pane()[0]
            if lw and pw and lw["visible"] and pw["visible"] and pw["rect"][0] == lw["rect"][0] + offset:
                return lw, pw
            return None
        return wait_for(ready, timeout, "the login window and its pane")

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not exit within %d s" % (os.path.basename(self.exe), timeout))

    def stop(self):
        if self.alive():
            try:
                self.ctx.probe("terminate", self.pid)
                self.proc.wait(5)
            except Exception:
                self.proc.kill()
                self.proc.wait(5)
        self.out.close()


# ---------------------------------------------------------------- a scenario's context

class Ctx:
    def __init__(self, env, number, name):
        self.env = env
        self.number = number
        self.name = name
        self.step = 0
        self.probe = Probe(env, "probe-%02d" % number)
        self.server = Server(env)
        self.launchers = []
        self.notes = []
        # This scenario's screenshots of an earlier run go, so the folder shows one run.
        for f in os.listdir(env.shots):
            if f.startswith("%02d-" % number):
                os.remove(os.path.join(env.shots, f))
        self.iexplore_log = os.path.join(env.work, "iexplore-%02d.log" % number)
        if os.path.exists(self.iexplore_log):
            os.remove(self.iexplore_log)
        self._point_app_path_at_standin()

    # "IEXPLORE" is found through the App Paths key first by Wine 10's ShellExecute (Wine 8 takes
    # the current directory first, where the stand-in lies): the key names the stand-in during
    # the scenario and gets its value back afterwards.
    APP_PATH = r"HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE"

    def _reg(self, *args):
        return subprocess.run(["wine", "reg"] + list(args), env=self.env.wine_env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)

    def _point_app_path_at_standin(self):
        self.app_path_before = None
        q = self._reg("query", self.APP_PATH, "/ve")
        for line in q.stdout.decode("utf-8", "replace").splitlines():
            if "REG_SZ" in line:
                self.app_path_before = line.split("REG_SZ", 1)[1].strip()
        self._reg("add", self.APP_PATH, "/ve", "/d", winpath(os.path.join(self.env.standins, "IEXPLORE.exe")), "/f")

    def start(self, exe=None, tag=None):
        lau = Launcher(self, exe or self.env.exe, tag or "%02d-%d" % (self.number, len(self.launchers)))
        self.launchers.append(lau)
        return lau

    def shot_path(self, what):
        path = os.path.join(self.env.shots, "%02d-%02d-%s.png" % (self.number, self.step, what))
        self.step += 1
        return path

    def shot(self, what):
        path = self.shot_path(what)
        subprocess.run(["/usr/bin/import", "-display", self.env.display, "-window", "root", path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def wine_note(self, text):
        line = "WINE: " + text
        self.notes.append(line)
        print(line, flush=True)

    def wine_differs(self, reason, cond, what, actual=None, expected=None):
        """A check written for Windows where Wine is known to differ: under Wine (always, here) the
        check is expected to fail, and passing means the mark is to be removed."""
        if cond:
            raise Failure("marked as a Wine difference, but the check held under Wine: remove the mark (%s): %s"
                          % (reason, what))
        self.wine_note("known difference: %s; %s: actual %r, expected %r" % (reason, what, actual, expected))

    def info(self, text):
        print("  " + text, flush=True)

    # Real input on the Xvfb display.
    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=self.env.wine_env)

    def move(self, x, y):
        self.xdo("mousemove", int(x), int(y))

    def click(self, x, y):
        self.xdo("mousemove", int(x), int(y))
        time.sleep(0.05)
        self.xdo("click", 1)

    def key(self, *keys):
        self.xdo("key", *keys)

    def drag(self, x, y, dx, dy, steps=8):
        self.xdo("mousemove", int(x), int(y))
        time.sleep(0.05)
        self.xdo("mousedown", 1)
        for i in range(1, steps + 1):
            time.sleep(0.03)
            self.xdo("mousemove", int(x + dx * i / steps), int(y + dy * i / steps))
        time.sleep(0.05)
        self.xdo("mouseup", 1)

    def screen(self):
        return self.probe.one("screen")

    def x_focus(self):
        """The X window that holds the X server's input focus (XGetInputFocus; 0 for none, 1 for
        the pointer's window)."""
        import ctypes
        if not hasattr(self, "_xlib"):
            xlib = ctypes.CDLL("libX11.so.6")
            xlib.XOpenDisplay.restype = ctypes.c_void_p
            xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            xlib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                            ctypes.POINTER(ctypes.c_int)]
            xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            self._xlib = xlib
            self._xdisplay = xlib.XOpenDisplay(self.env.display.encode())
            check(self._xdisplay, "the harness's X display opens", None, self.env.display)
        win, revert = ctypes.c_ulong(0), ctypes.c_int(0)
        self._xlib.XGetInputFocus(self._xdisplay, ctypes.byref(win), ctypes.byref(revert))
        return win.value

    def caught_up(self, lau, hwnd):
        """Waits until the launcher has handled what was waiting for it: it answers two sent
        messages, the second sent after the first's answer. Its message loop reads the X events
        already there and answers sent messages before it takes a posted or input message, and
        after the first answer it takes the message that was waiting first (a WM_CLOSE posted to
        itself, a key pressed) before it can answer the second. What the launcher does in answer
        to it is done by then, so a check that it did nothing needs no clock."""
        for _ in range(2):
            check(self.probe.one("send", hwnd, 0, 0, 0)["sent"], "the launcher answers WM_NULL")

    def own_threads(self, lau):
        """The ids of the launcher's threads that its own code started (start routine inside its
        exe), running now."""
        return {t["tid"] for t in self.probe("threads", lau.pid)}

    def wait_hide_settled(self, lau, hwnd):
        """Waits until a window hidden a moment ago is off the display and its owner has taken the
        hide's focus change: the X server no longer gives the window's X window the input focus,
        and the launcher has answered two sent messages since (each is answered from its message
        loop, which takes the X events already there before it waits again). A player never acts
        before that; under Wine a focus-out of the hide taken later is sent to whatever window is
        in the foreground by then as WM_CANCELMODE, which closes a menu just opened for it."""
        w = lau.window(hwnd)
        check(w and not w["visible"], "the window is hidden", w and w["visible"], False)
        xwin = w.get("xwindow", 0)
        wait_for(lambda: not xwin or self.x_focus() != xwin, 5, "the X input focus to leave the hidden window")
        self.caught_up(lau, hwnd)

    def close(self):
        if hasattr(self, "_xlib"):
            self._xlib.XCloseDisplay(self._xdisplay)
        for lau in self.launchers:
            lau.stop()
        self.probe.close()
        if self.app_path_before:
            self._reg("add", self.APP_PATH, "/ve", "/d", self.app_path_before, "/f")
        else:
            self._reg("delete", self.APP_PATH, "/ve", "/f")

    # Helpers used by several scenarios.
    def enter_game(self, lau, path, timeout=10000):
        lw = lau.login()
        check(lw, "a login window to hand the game address to")
        return self.probe.one("enter", lw["hwnd"], self.env.url(path), timeout, timeout=timeout / 1000 + 10)

    def wait_game(self, lau, timeout=10):
        work = self.screen()["work"]

        def maximised():
            g = lau.game()
            return g if g and g["visible"] and g["zoomed"] and g["rect"] == work else None
        return wait_for(maximised, timeout, "the game window, maximised over the work area %r" % (work,))

    def answer_exit(self, lau, button, owner, real_mouse=True):
        """Checks the exit confirmation and answers it with IDYES or IDNO."""
        box = lau.painted_msgbox("the exit confirmation")
        check(box["text"] == EXIT_TEXT, "the confirmation's text", box["text"], EXIT_TEXT)
        check(box["caption"] == EXIT_CAPTION, "the confirmation's caption", box["caption"], EXIT_CAPTION)
        check(box["owner"] == owner, "the confirmation is owned by the game window", box["owner"], owner)
        ids = sorted(b["id"] for b in box["buttons"])
        check(ids == [IDYES, IDNO], "the confirmation's buttons", ids, [IDYES, IDNO])
        check(box["icon"] == "question", "the confirmation's icon", box["icon"], "question")
        if real_mouse:
            b = [b for b in box["buttons"] if b["id"] == button][0]
            r = b["rect"]
            self.click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
        else:
            self.probe("press", box["hwnd"], button)
        wait_for(lambda: not lau.msgbox(), 5, "the confirmation to go")
        return box

    def close_game(self, lau, game):
        """Closes the game window through SC_CLOSE and Yes; waits for the login stage."""
        self.probe("post", game["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
        self.answer_exit(lau, IDYES, game["hwnd"], real_mouse=False)
        wait_for(lambda: not lau.window(game["hwnd"]), 10, "the game window to go")
        return lau.wait_ready()

    def close_login(self, lau):
        lw = lau.login()
        r = lw["rect"]
        x, y = self.env.layouts.login().centre("btn_sys_close")
        self.click(r[0] + x, r[1] + y)
        rc = lau.wait_exit()
        check(rc == 0, "exit code after the close button", rc, 0)


# ---------------------------------------------------------------- pictures

def load_png(path):
    from PIL import Image
    return Image.open(path).convert("RGBA")


def login_expectation(ctx, desktop, rect):
    """The login window's picture as it should look over the desktop (without pane)."""
    bk = load_png(os.path.join(SOURCE, "skin", "bk.png"))
    base = desktop.crop((rect[0], rect[1], rect[2], rect[3])).convert("RGBA")
    from PIL import Image
    return Image.alpha_composite(base, bk), bk


def region_diff(a, b):
    """Mean absolute difference per channel of two same-sized RGB(A) pictures."""
    pa = a.convert("RGB").tobytes()
    pb = b.convert("RGB").tobytes()
    if len(pa) != len(pb) or not pa:
        return 999.0
    step = 3
    total = 0
    for i in range(0, len(pa), step * 7):
        total += abs(pa[i] - pb[i]) + abs(pa[i + 1] - pb[i + 1]) + abs(pa[i + 2] - pb[i + 2])
    return total / (len(range(0, len(pa), step * 7)) * 3)


def button_expectation(desktop_login, skin_file, x, y):
    """The login picture with a button picture drawn at (x, y) of the window."""
    from PIL import Image
    btn = load_png(os.path.join(SOURCE, "skin", skin_file))
    area = desktop_login.crop((x, y, x + btn.size[0], y + btn.size[1]))
    return Image.alpha_composite(area, btn)


def on_screen(w, scr):
    r = w["rect"]
    return w["visible"] and r[0] < scr["width"] and r[1] < scr["height"] and r[2] > 0 and r[3] > 0


def popup_menu(lau):
    """The shown popup menu, once it has its place: the list can catch the menu window visible
    before it is sized and moved ([0, 0, 0, 0])."""
    for w in lau.windows():
        r = w["rect"]
        if w["class"] == "#32768" and w["visible"] and r[2] > r[0] and r[3] > r[1]:
            return w
    return None


def wine_major():
    """The major version of the wine on the PATH (8 for "wine-8.0"), 0 if unknown."""
    try:
        out = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             stdin=subprocess.DEVNULL, timeout=30).stdout.decode("ascii", "replace")
        return int(out.strip().split("-", 1)[1].split(".")[0])
    except Exception:
        return 0


def leftovers(env):
    """Launchers of an earlier interrupted run in this prefix (only ever started by these
    scenarios): ended, so the desktop is clear."""
    probe = Probe(env)

    def launchers():
        return [p for p in probe("procs", "all") if os.path.basename(p["exe"]).lower().startswith("quorvane")]
    try:
        for p in launchers():
            print("  ending a launcher left from an earlier run: pid %d %s" % (p["pid"], p["exe"]))
            probe("terminate", p["pid"])
        wait_for(lambda: not launchers(), 10, "the earlier launchers to end")
    finally:
        probe.close()


def scenarios():
    """(number, name, function) of every scenario module beside the harness, in number order."""
    found = []
    for f in sorted(os.listdir(HERE)):
        m = re.match(r"s(\d\d)_(\w+)\.py$", f)
        if m:
            module = importlib.import_module(f[:-3])
            found.append((int(m.group(1)), m.group(2), getattr(module, f[:-3])))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build", "win"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("scenarios", nargs="*")
    args = ap.parse_args()
    all_scenarios = scenarios()
    if args.list:
        for n, name, fn in all_scenarios:
            print("%2d %-22s %s" % (n, name, fn.__doc__.split("\n")[0]))
        return 0
    def wanted(n, name):
        return any((w.isdigit() and int(w) == n) or w == name for w in args.scenarios)
    chosen = [s for s in all_scenarios if not args.scenarios or wanted(s[0], s[1])]
    if not chosen:
        print("e2e: no scenario matches %s (see --list)" % " ".join(args.scenarios))
        return 2
    env = Env(args.build)
    leftovers(env)
    t0 = time.time()
    passed, failed = [], []
    for n, name, fn in chosen:
        print("== %02d %s: %s" % (n, name, fn.__doc__.split("\n")[0]), flush=True)
        ts = time.time()
        ctx = Ctx(env, n, name)
        try:
            fn(ctx)
            passed.append(name)
            print("PASS %02d %s (%.1f s)" % (n, name, time.time() - ts), flush=True)
        except Exception as e:
            failed.append(name)
            try:
                ctx.shot("FAILED")
            except Exception:
                pass
            if isinstance(e, Failure):
                print("FAIL %02d %s: %s" % (n, name, e), flush=True)
            else:
                print("FAIL %02d %s: %s" % (n, name, traceback.format_exc()), flush=True)
        finally:
            ctx.close()
    print("e2e: %d passed, %d failed%s in %.1f s" % (len(passed), len(failed),
                                                    (" (" + ", ".join(failed) + ")") if failed else "",
                                                    time.time() - t0), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    # The scenarios import this file as the module "harness": the runner runs there too, so that
    # they and it share one Failure and one set of helpers.
    import harness
    sys.exit(harness.main())
