#!/usr/bin/python3
"""End-to-end scenarios of the launcher: the shipped exe (test build: all four hosts on the
harness's loopback server) started as its own process under Wine on the harness's Xvfb, driven
with real mouse and keyboard input (xdotool) and with the probe (testing/probe), and checked
through its windows, its exit code, the files it writes, the requests the loopback server saw and
screenshots.

    harness.py --build BUILD_DIR [SCENARIO...]  run the scenarios (numbers or names; default all;
                                                NN:row for one row of a scenario's table)
    harness.py --list                           list the scenarios (and their rows)

This module is the harness: the launcher process, the probe, the loopback server, the mouse and
keyboard, screenshots, checks and the runner. Each scenario is a module of its own beside it,
sNN_name.py, whose function sNN_name(ctx) is the scenario (its docstring's first line the summary);
the runner and the CMake file find them by that file name, so a new file is a new scenario and a
new ctest case (after the next configure). A module with a line `ROWS = (...)` is a table: each row
is a ctest case of its own (sNN_name.row) and the scenario runs the rows it is given (ctx.rows,
ctx.each_row). A module with a line `DESKTOP = "own"` runs each row on a desktop of its own
(ctx.desktop: a copy of the suite's prefix at a display scale, its own wineserver and Xvfb) and
never uses the shared screen or prefix, so it needs no desktop lock.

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
import shutil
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
FAIL_CAPTION = "Quorvane"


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
    skintools/layout_dump.py), each read once: the places the scenarios click and check. The
    tool runs in the shared prefix (winerun), or with `wine_env` in that environment's prefix."""

    def __init__(self, env, wine_env=None):
        if wine_env:
            self.command = ["wine", env.skinview_exe]
        else:
            self.command = [os.path.join(SOURCE, "scripts", "wine", "winerun"), env.skinview_exe]
        self.wine_env = wine_env
        self.skin = os.path.join(SOURCE, "skin")
        self.cache = {}

    def get(self, name, size=None):
        if (name, size) not in self.cache:
            self.cache[(name, size)] = layout_dump.read_layout(self.command, self.skin, name, size,
                                                               env=self.wine_env)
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
    """A scenario's context on one desktop. A scenario on the shared desktop (the harness's Xvfb
    and prefix) has one; a scenario on desktops of its own (DESKTOP = "own", see ScaledDesktop)
    has one without probe or screen (`shared` false) and one more per desktop, whose `tag`
    (the row, such as "dpi144") names its screenshots and logs."""

    def __init__(self, env, number, name, tag="", shared=True, rows=None):
        self.env = env
        self.number = number
        self.name = name
        self.tag = tag
        self.rows = rows or []
        self.step = 0
        self.server = Server(env)
        self.launchers = []
        self.notes = []
        self.shared = shared
        stem = "%02d-%s" % (number, tag) if tag else "%02d" % number
        self.stem = stem
        if not tag:
            # This scenario's screenshots of an earlier run go, so the folder shows one run (a
            # row run alone takes only its own).
            own = ["%02d-%s-" % (number, r) for r in self.rows] if self.rows else ["%02d-" % number]
            for f in os.listdir(env.shots):
                if any(f.startswith(o) for o in own):
                    os.remove(os.path.join(env.shots, f))
        self.app_path_before = None
        if not shared:
            self.probe = None
            return
        self.probe = Probe(env, "probe-%s" % stem)
        self.iexplore_log = os.path.join(env.work, "iexplore-%s.log" % stem)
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
        q = self._reg("query", self.APP_PATH, "/ve")
        for line in q.stdout.decode("utf-8", "replace").splitlines():
            if "REG_SZ" in line:
                self.app_path_before = line.split("REG_SZ", 1)[1].strip()
        self._reg("add", self.APP_PATH, "/ve", "/d", winpath(os.path.join(self.env.standins, "IEXPLORE.exe")), "/f")

    def start(self, exe=None, tag=None):
        lau = Launcher(self, exe or self.env.exe, tag or "%s-%d" % (self.stem, len(self.launchers)))
        self.launchers.append(lau)
        return lau

    def shot_path(self, what):
        path = os.path.join(self.env.shots, "%s-%02d-%s.png" % (self.stem, self.step, what))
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
        if not self.shared:
            return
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

    def back_from_tray(self, lau, game):
        """Brings the game window hidden to the tray back as the icon's double-click does, and
        waits for it maximised again. No taskbar on the Xvfb shows the icon, so the double-click
        comes as the icon's callback message, posted by the probe."""
        self.wine_note("no taskbar on the Xvfb shows the tray icon; the double-click is sent as WM_TRAY_NOTIFY "
                       "(1127, 107, WM_LBUTTONDBLCLK) by the probe")
        self.probe("post", game["hwnd"], WM_TRAY_NOTIFY, IDI_GAME, WM_LBUTTONDBLCLK)
        return self.wait_game(lau)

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


    def each_row(self, body):
        """Runs body(row) for each of the scenario's chosen rows, every row even when one fails;
        then fails with the failures of all that failed."""
        failures = []
        for row in self.rows:
            try:
                body(row)
            except Failure as e:
                failures.append(str(e))
                print("  %s failed" % row, flush=True)
        if failures:
            raise Failure("\n".join(failures))

    def desktop(self, dpi, width, height, row):
        """A desktop of its own at `dpi` on a `width` x `height` screen (ScaledDesktop), with a
        context of its own on it (tagged `row`): use as `with ctx.desktop(144, 1920, 1080,
        "dpi144") as c:`; the desktop goes at the end of the block, a screenshot first if the
        block failed."""
        return ScaledDesktop(self, dpi, width, height, row)


class ScaledDesktop:
    """A desktop at a display scale for one row of a scenario: a copy of the suite's prefix
    whose HKCU\\Control Panel\\Desktop LogPixels is the DPI (Wine reports it to every process
    of the prefix, from the next wineserver start on), its own wineserver and its own Xvfb of the
    row's screen size (no taskbar: the work area is the whole screen). The suite's prefix, its
    wineserver and its screen stay at 96 DPI for every other test; the loopback server and the
    layouts' dumps are the suite's. Nothing of the copy is kept after the row."""

    def __init__(self, parent, dpi, width, height, row):
        self.parent = parent
        self.dpi, self.width, self.height, self.row = dpi, width, height, row
        self.root = os.path.join(parent.env.work, "desktops", "%02d-%s" % (parent.number, row))
        self.prefix = os.path.join(self.root, "prefix")
        self.xvfb = None
        self.server_started = False
        self.ctx = None

    def __enter__(self):
        try:
            self._start()
            return self.ctx
        except BaseException:
            self._stop()
            raise

    def __exit__(self, kind, value, tb):
        if kind is not None and self.ctx:
            try:
                self.ctx.shot("FAILED")
            except Exception:
                pass
        self._stop()
        return False

    def _start(self):
        env = self.parent.env
        t0 = time.time()
        self._end_earlier_run()
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)
        # A copy of the suite's prefix as it is on disk (its registry saved by its wineserver):
        # files that other tests create and delete meanwhile may vanish under the copy, and are
        # not needed by it.
        cp = subprocess.run(["cp", "-a", env.prefix, self.prefix], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if cp.returncode != 0:
            errors = [l for l in cp.stderr.decode("utf-8", "replace").splitlines()
                      if "No such file or directory" not in l]
            check(not errors, "the copy of the suite's prefix", errors, "no error")
        for f in ("system.reg", "user.reg", os.path.join("drive_c", "windows", "system32", "kernel32.dll")):
            check(os.path.exists(os.path.join(self.prefix, f)), "the copied prefix holds %s" % f, None, f)
        set_log_pixels(os.path.join(self.prefix, "user.reg"), self.dpi)
        # Xvfb picks a free display number itself and writes it to the pipe.
        rfd, wfd = os.pipe()
        log = open(os.path.join(self.root, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0",
                                      "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp"],
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(wfd,),
                                     start_new_session=True)
        os.close(wfd)
        log.close()
        with open(os.path.join(self.root, "xvfb.pid"), "w") as f:
            f.write("%d\n" % self.xvfb.pid)
        number = b""
        end = time.time() + 20
        while not number.endswith(b"\n") and time.time() < end:
            import select
            ready, _, _ = select.select([rfd], [], [], max(0.1, end - time.time()))
            if not ready:
                break
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        check(number.strip().isdigit(), "Xvfb of the row's screen starts", number, "a display number")
        display = ":" + number.decode().strip()
        sub = Env.__new__(Env)
        sub.__dict__.update(env.__dict__)
        sub.prefix = self.prefix
        sub.display = display
        sub.wine_env = dict(env.wine_env)
        sub.wine_env.update({"WINEPREFIX": self.prefix, "DISPLAY": display})
        # A persistent wineserver of the copy, and Wine's session processes started now with
        # their output in a file of the row's (never the caller's pipes), as the harness does.
        out = open(os.path.join(self.root, "wineserver.log"), "wb")
        subprocess.run(["wineserver", "-p"], env=sub.wine_env, stdin=subprocess.DEVNULL, stdout=out,
                       stderr=out, start_new_session=True, timeout=60)
        self.server_started = True
        self.wine_env = sub.wine_env
        subprocess.run(["wine", "cmd", "/c", "exit"], env=sub.wine_env, stdin=subprocess.DEVNULL, stdout=out,
                       stderr=out, start_new_session=True, timeout=120)
        out.close()
        # The layouts' 1x places are dumped in the row's prefix too (skinview places at 1x unless
        # told a scale), so that the row runs no program in the shared prefix.
        sub.layouts = Layouts(sub, wine_env=sub.wine_env)
        self.ctx = Ctx(sub, self.parent.number, self.parent.name, tag=self.row)
        self.ctx.desktop_info = self
        # The pointer rests in a corner, off every window the rows look at.
        self.ctx.move(self.width - 1, self.height - 1)
        self.ctx.info("%s: %d DPI on %dx%d (display %s), ready in %.1f s"
                      % (self.row, self.dpi, self.width, self.height, display, time.time() - t0))

    def _end_earlier_run(self):
        """What an earlier run of this row left when it was stopped before its end: the wineserver
        of its prefix copy and its Xvfb (by the process id it wrote, if that is still an Xvfb)."""
        if os.path.exists(os.path.join(self.prefix, "system.reg")):
            wenv = dict(self.parent.env.wine_env, WINEPREFIX=self.prefix)
            subprocess.run(["wineserver", "-k"], env=wenv, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            pid = int(open(os.path.join(self.root, "xvfb.pid")).read())
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"Xvfb" in f.read():
                    os.kill(pid, 15)
        except (OSError, ValueError):
            pass

    def _stop(self):
        if self.ctx:
            try:
                self.ctx.close()
            except Exception as e:
                print("  %s: closing the row's context: %s" % (self.row, e), flush=True)
        if self.server_started:
            subprocess.run(["wineserver", "-k"], env=self.wine_env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                subprocess.run(["wineserver", "-w"], env=self.wine_env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            except subprocess.TimeoutExpired:
                print("  %s: the row's wineserver did not end within 30 s" % self.row, flush=True)
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait(5)
        if not os.environ.get("QV_E2E_KEEP_DESKTOPS"):
            shutil.rmtree(self.prefix, ignore_errors=True)


def set_log_pixels(user_reg, dpi):
    """Sets HKCU\\Control Panel\\Desktop LogPixels in a prefix's user.reg (no wineserver runs for
    the prefix yet: it reads the file when it starts)."""
    with open(user_reg, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    value = '"LogPixels"=dword:%08x' % dpi
    header = [i for i, l in enumerate(lines) if l.startswith("[Control Panel\\\\Desktop]")]
    if not header:
        lines += ["", "[Control Panel\\\\Desktop] 0", value]
    else:
        i = header[0] + 1
        while i < len(lines) and lines[i] and not lines[i].startswith("["):
            if lines[i].startswith('"LogPixels"='):
                del lines[i]
                continue
            i += 1
        lines.insert(header[0] + 1, value)
    with open(user_reg, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(lines))


class Checks:
    """Checks that go on after one fails (a row of a table): each failure is kept, and done()
    fails with all of them, each with its actual and expected value."""

    def __init__(self, label):
        self.label = label
        self.failures = []

    def check(self, cond, what, actual=None, expected=None):
        if not cond:
            self.failures.append("%s\n    actual:   %r\n    expected: %r" % (what, actual, expected))
            print("  %s: FAILED %s (actual %r, expected %r)" % (self.label, what, actual, expected), flush=True)
        return bool(cond)

    def done(self):
        if self.failures:
            raise Failure("%s: %d check(s) failed:\n  %s" % (self.label, len(self.failures),
                                                              "\n  ".join(self.failures)))


# ---------------------------------------------------------------- display scale
# What a window at a display scale should look like, worked out here from the 1x layouts: a
# length at `dpi` is round(length x dpi / 96), to the nearest pixel with a half going up; a
# rectangle is scaled edge by edge (its size is the difference of its scaled edges), a window's
# or a picture's size side by side.

def scale_length(v, dpi):
    return (v * dpi + 48) // 96


def scale_rect(x, y, w, h, dpi):
    """x, y, width, height of a 1x rectangle placed at `dpi`, edge by edge."""
    left, top = scale_length(x, dpi), scale_length(y, dpi)
    return left, top, scale_length(x + w, dpi) - left, scale_length(y + h, dpi) - top


def fit_dpi(size, dpi, work):
    """The scale a window of 1x `size` takes on a screen at `dpi` whose work area is `work`
    (width, height): the screen's DPI when its scaled size fits, else the largest whole DPI below
    at which both sides fit, never below 96 (nor below the screen's when that is lower)."""
    lowest = min(dpi, 96)
    d = dpi
    while d > lowest and (scale_length(size[0], d) > work[0] or scale_length(size[1], d) > work[1]):
        d -= 1
    return d


PICTURE_SETS = ((96, ""), (144, "@1.5x"), (192, "@2x"))


def skin_archive(env):
    """The skin package the test build's exe carries (BUILD/skin/skin.zip, its resource)."""
    import zipfile
    path = os.path.join(env.build, "skin", "skin.zip")
    check(os.path.exists(path), "the skin package is built", None, path)
    return zipfile.ZipFile(path)


def archive_picture(env, entry):
    """A picture of the skin package, RGBA."""
    import io
    from PIL import Image
    with skin_archive(env) as z:
        return Image.open(io.BytesIO(z.read(entry))).convert("RGBA")


def picture_variant(env, name, dpi, entries=None):
    """The picture of the skin package that a window at `dpi` draws `name` from: the smallest set
    at or above its scale that the package holds, else the largest one. Returns (entry, its DPI)."""
    if entries is None:
        with skin_archive(env) as z:
            entries = set(z.namelist())
    stem, ext = os.path.splitext(name)
    there = [(d, stem + suffix + ext) for d, suffix in PICTURE_SETS if stem + suffix + ext in entries]
    check(there, "the skin package holds %s" % name, sorted(entries)[:5], name)
    above = [t for t in there if t[0] >= dpi]
    d, entry = min(above) if above else max(there)
    return entry, d


def resample_area(pic, w, h):
    """`pic` (RGBA) at w x h through an area filter on premultiplied pixels: each pixel the mean
    of the source area it covers, partly covered source pixels by their share."""
    from PIL import Image
    sw, sh = pic.size
    if (sw, sh) == (w, h):
        return pic.copy()
    src = [(r * a, g * a, b * a, a) for r, g, b, a in pic.getdata()]

    def spans(n_src, n_dst):
        # Source pixels and their weights (in units of 1/n_dst of a source pixel) per target pixel.
        out = []
        for i in range(n_dst):
            lo, hi = i * n_src, (i + 1) * n_src
            taps = []
            for j in range(lo // n_dst, min(n_src, (hi + n_dst - 1) // n_dst)):
                wgt = min(hi, (j + 1) * n_dst) - max(lo, j * n_dst)
                if wgt > 0:
                    taps.append((j, wgt))
            out.append(taps)
        return out
    xs, ys = spans(sw, w), spans(sh, h)
    rows = []
    for y in range(sh):
        row = src[y * sw:(y + 1) * sw]
        rows.append([tuple(sum(row[j][c] * wgt for j, wgt in taps) for c in range(4)) for taps in xs])
    out = []
    for taps in ys:
        for x in range(w):
            acc = [sum(rows[j][x][c] * wgt for j, wgt in taps) for c in range(4)]
            area = sw * sh
            a = acc[3] / area
            if a <= 0:
                out.append((0, 0, 0, 0))
                continue
            out.append(tuple(min(255, int(acc[c] / area / a + 0.5)) for c in range(3)) + (min(255, int(a + 0.5)),))
    img = Image.new("RGBA", (w, h))
    img.putdata(out)
    return img


def compare_opaque(screen, expected):
    """Compares a screen area (RGB) with a picture (RGBA) where the picture is opaque: (opaque
    pixels, pixels off by more than 8 in a channel, the largest difference)."""
    opaque = off = worst = 0
    for got, want in zip(screen.convert("RGB").getdata(), expected.getdata()):
        if want[3] != 255:
            continue
        opaque += 1
        d = max(abs(got[i] - want[i]) for i in range(3))
        worst = max(worst, d)
        if d > 8:
            off += 1
    return opaque, off, worst


def check_login_at_scale(c, dpi, checks, button=None):
    """Starts the launcher on the desktop of context `c` (at `dpi`) and checks its login window
    against the 1x layouts at the scale it should take (its DPI's, or the fit scale when that
    does not fit the work area): the window's size, its place inside the work area (centred),
    the pane's place and size in it, and with `button` ((name, picture)) that button's pixels
    against the skin package's picture for that scale. Returns the expected scale."""
    env = c.env
    scr = c.screen()
    check(scr.get("dpi") == dpi, "the DPI Wine gives the row's prefix (LogPixels)", scr.get("dpi"), dpi)
    work = scr["work"]
    work_size = (work[2] - work[0], work[3] - work[1])
    login = env.layouts.login()
    fit = fit_dpi(login.size, dpi, work_size)
    want_size = [scale_length(login.size[0], fit), scale_length(login.size[1], fit)]
    px, py, pw1, ph1 = env.layouts.pane()
    want_pane = [scale_length(px, fit), scale_length(py, fit), scale_length(pw1, fit), scale_length(ph1, fit)]
    c.info("%s: work area %r, expected scale %d DPI: login window %r, pane %r"
           % (c.tag, work, fit, want_size, want_pane))
    lau = c.start()

    def shown():
        lw = lau.login()
        pw = lau.pane(lw) if lw else None
        if lw and pw and lw["visible"] and pw["visible"] and lw["exstyle"] & WS_EX_LAYERED:
            return lw, pw
        return None
    lw, pw = wait_for(shown, 20, "the login window (first paint) and its pane")

    def pane_place(lw, pw):
        r, p = lw["rect"], pw["rect"]
        return [p[0] - r[0], p[1] - r[1], p[2] - p[0], p[3] - p[1]]

    def placed():
        lw = lau.login()
        pw = lau.pane(lw) if lw else None
        if lw and pw and pane_place(lw, pw) == want_pane:
            return lw, pw
        return None
    # The pane takes its place right after the login window's first push; a pane that is not at
    # the expected place after that is checked where it is.
    try:
        lw, pw = wait_for(placed, 3, "the pane at its place")
    except Failure:
        lw, pw = lau.login(), lau.pane()
    shot = c.shot("login")
    r = lw["rect"]
    size = [r[2] - r[0], r[3] - r[1]]
    checks.check(size == want_size, "the login window's size at %d DPI (scale %d)" % (dpi, fit), size, want_size)
    inside = r[0] >= work[0] and r[1] >= work[1] and r[2] <= work[2] and r[3] <= work[3]
    checks.check(inside, "the login window lies inside the work area", r, "inside %r" % (work,))
    left = (work[0] + work[2]) // 2 - size[0] // 2
    top = max(work[1], (work[1] + work[3]) // 2 - size[1] // 2)
    checks.check(r[:2] == [left, top], "the login window is centred in the work area", r[:2], [left, top])
    checks.check(pane_place(lw, pw) == want_pane, "the pane's place and size in the login window (x, y, w, h)",
                 pane_place(lw, pw), want_pane)
    if button:
        check_button_pixels(c, lw, fit, button, checks, shot)
    return fit


def start_game_on_desktop(c, dpi, target):
    """Starts the launcher on the desktop of context `c` (at `dpi`, which Wine must report) and
    enters the game at `target`; returns the launcher, its game window maximised over the work
    area (Ctx.wait_game) and the screen (probe `screen`)."""
    scr = c.screen()
    check(scr.get("dpi") == dpi, "the DPI Wine gives the row's prefix (LogPixels)", scr.get("dpi"), dpi)
    c.server.reset(target)
    lau = c.start()
    wait_for(lambda: (lambda w: w and w["visible"])(lau.login()), 20, "the login window")
    c.enter_game(lau, target)
    return lau, c.wait_game(lau), scr


def check_button_pixels(c, lw, dpi, button, checks, shot, place=None):
    """The button's pixels on the screen against its picture from the set the scale draws from
    (picture_variant), scaled to the button's size at the scale where sizes differ; where that
    set is not the 1x one, they must also be nearer to it than to the 1x picture scaled up. `lw`
    is the window, `place` the button's x, y, width, height in it at the scale (default: the
    login layout's button scaled)."""
    from PIL import Image
    name, picture = button
    bx, by, bw, bh = place or scale_rect(*c.env.layouts.login().rect(name), dpi)
    entry, entry_dpi = picture_variant(c.env, picture, dpi)
    want = resample_area(archive_picture(c.env, entry), bw, bh)
    stretched = resample_area(archive_picture(c.env, picture), bw, bh) if entry != picture else None
    if entry_dpi < dpi:
        stem, ext = os.path.splitext(picture)
        needed = stem + min([sfx for d, sfx in PICTURE_SETS if d >= dpi] or [PICTURE_SETS[-1][1]]) + ext
        c.info("%s: the skin package has no set at or above %d DPI for %s: compared with %s (%d DPI) scaled "
               "to %dx%d; the check that the button is sharp needs %s in the package"
               % (c.tag, dpi, picture, entry, entry_dpi, bw, bh, needed))
    r = lw["rect"]
    box = (r[0] + bx, r[1] + by, r[0] + bx + bw, r[1] + by + bh)
    end = time.time() + 3
    while True:
        area = Image.open(shot).convert("RGB").crop(box)
        opaque, off, worst = compare_opaque(area, want)
        if off <= opaque // 100 or time.time() > end:
            break
        time.sleep(0.2)
        shot = c.shot("%s-again" % name)
    c.info("%s: %s at %r (%dx%d) against %s: %d opaque pixels, %d off by more than 8, largest difference %d"
           % (c.tag, name, (bx, by), bw, bh, entry, opaque, off, worst))
    checks.check(opaque > 100 and off <= opaque // 100,
                 "%s drawn from %s at %dx%d (pixels off by more than 8, of the opaque ones)" % (name, entry, bw, bh),
                 "%d of %d (largest difference %d)" % (off, opaque, worst), "at most 1%")
    if stretched is not None:
        _, off_stretched, _ = compare_opaque(area, stretched)
        c.info("%s: against %s scaled up instead: %d off" % (c.tag, picture, off_stretched))
        checks.check(off < off_stretched, "%s is drawn from %s, not from %s scaled up" % (name, entry, picture),
                     "%d pixels off against %s, %d against %s scaled up" % (off, entry, off_stretched, picture),
                     "fewer against %s" % entry)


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


def child_named(children, name, what):
    """The one accessible child of that name in the probe's "acc" list; what: the window, for the
    failure message."""
    found = [c for c in children if c["name"] == name]
    check(len(found) == 1, "%s: one child named %r" % (what, name),
          [(c["child"], c["name"]) for c in children], "one named %r" % name)
    return found[0]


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
    """(number, name, function, module) of every scenario module beside the harness, in number
    order. A module may hold a table of rows (ROWS = ("dpi96", ...)), each a ctest case of its
    own ("NN:row" runs one), and may run on desktops of its own (DESKTOP = "own"): it then never
    touches the shared desktop or prefix, and so needs no desktop lock."""
    found = []
    for f in sorted(os.listdir(HERE)):
        m = re.match(r"s(\d\d)_(\w+)\.py$", f)
        if m:
            module = importlib.import_module(f[:-3])
            found.append((int(m.group(1)), m.group(2), getattr(module, f[:-3]), module))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build", "win"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("scenarios", nargs="*")
    args = ap.parse_args()
    all_scenarios = scenarios()
    if args.list:
        for n, name, fn, module in all_scenarios:
            rows = getattr(module, "ROWS", ())
            print("%2d %-22s %s%s" % (n, name, fn.__doc__.split("\n")[0],
                                      (" [rows: %s]" % ", ".join(rows)) if rows else ""))
        return 0
    # A word is a scenario's number or name, with ":row" for one row of its table.
    picked = {}
    for w in args.scenarios:
        key, _, row = w.partition(":")
        picked.setdefault(key, []).append(row)

    def rows_of(n, name, module):
        asked = picked.get("%d" % n, []) + picked.get("%02d" % n, []) + picked.get(name, [])
        table = list(getattr(module, "ROWS", ()))
        if "" in asked or not asked:
            return table
        unknown = [r for r in asked if r not in table]
        if unknown:
            raise SystemExit("e2e: scenario %02d has no row %s (rows: %s)" % (n, ", ".join(unknown), ", ".join(table)))
        return [r for r in table if r in asked]
    chosen = [s for s in all_scenarios
              if not args.scenarios or any(k in picked for k in ("%d" % s[0], "%02d" % s[0], s[1]))]
    if not chosen:
        print("e2e: no scenario matches %s (see --list)" % " ".join(args.scenarios))
        return 2
    env = Env(args.build)
    if any(getattr(module, "DESKTOP", "shared") == "shared" for _, _, _, module in chosen):
        leftovers(env)
    t0 = time.time()
    passed, failed = [], []
    for n, name, fn, module in chosen:
        print("== %02d %s: %s" % (n, name, fn.__doc__.split("\n")[0]), flush=True)
        ts = time.time()
        ctx = Ctx(env, n, name, shared=getattr(module, "DESKTOP", "shared") == "shared",
                  rows=rows_of(n, name, module))
        try:
            fn(ctx)
            passed.append(name)
            print("PASS %02d %s (%.1f s)" % (n, name, time.time() - ts), flush=True)
        except Exception as e:
            failed.append(name)
            try:
                if ctx.shared:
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
