#!/usr/bin/python3
"""End-to-end scenarios of the launcher: the shipped exe (test build: all four hosts on the
harness's loopback server) started as its own process under Wine on the harness's Xvfb, driven
with real mouse and keyboard input (xdotool) and with the probe (testing/probe), and checked
through its windows, its exit code, the files it writes, the requests the loopback server saw and
screenshots.

    e2e.py --build BUILD_DIR [SCENARIO...]      run the scenarios (numbers or names; default all)
    e2e.py --list                               list the scenarios

Environment (ctest sets it, see CMakeLists.txt): QV_HARNESS_DIR (the harness's display file),
QV_WINEPREFIX, QV_TEST_PORT. QV_E2E_SOAK_ROUNDS sets the rounds of the soak (default 50);
QV_E2E_LAUNCHER runs the scenarios against another launcher exe than BUILD_DIR/app/Quorvane.exe.

Screenshots of every stage: BUILD_DIR/screenshots/e2e/SS-NN-name.png (SS the scenario, NN the
step), so that reading them in name order shows the launcher the way a player saw it.
Lines starting "WINE:" name behaviour that differs from Windows and how the check deals with it.
The last line is the summary: "e2e: P passed, F failed in T s".
"""
import argparse
import json
import os
import queue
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


# ---------------------------------------------------------------- scenarios

def s01_start(ctx):
    """Start: the shaped login window over the desktop, the pane on it, the shortcut written, the
    login page requested."""
    env = ctx.env
    lnk = os.path.join(env.prefix, "drive_c", "users", "Public", "Desktop", "Quorvane.lnk")
    if os.path.exists(lnk):
        os.remove(lnk)
    ctx.server.reset("/client_login.php")
    # A patterned desktop: what shows through the transparent surround is told from black.
    ctx.probe("backdrop", "on")
    desktop_path = ctx.shot("desktop")
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    # Layered from its first paint on.
    lw = wait_for(lambda: (lambda w: w if w and w["exstyle"] & WS_EX_LAYERED else None)(lau.login()), 5,
                  "the login window's first paint (WS_EX_LAYERED)")
    shot = ctx.shot("login-window")
    scr = ctx.screen()
    work = scr["work"]
    r = lw["rect"]
    login = ctx.env.layouts.login()
    lwidth, lheight = login.size
    check(lw["caption"] == "Quorvane", "the login window's caption", lw["caption"], "Quorvane")
    check([r[2] - r[0], r[3] - r[1]] == [lwidth, lheight], "the login window's size", [r[2] - r[0], r[3] - r[1]],
          [lwidth, lheight])
    left = (work[0] + work[2]) // 2 - lwidth // 2
    top = max(work[1], (work[1] + work[3]) // 2 - lheight // 2)
    check(r[:2] == [left, top], "the login window is centred in the work area", r[:2], [left, top])
    check(not lw["style"] & WS_CAPTION, "the login window is frameless", hex(lw["style"]), "no WS_CAPTION")
    check(not lw["style"] & WS_MAXIMIZEBOX, "the login window cannot be maximised", hex(lw["style"]),
          "no WS_MAXIMIZEBOX")
    check(lw["exstyle"] & WS_EX_LAYERED, "the login window is layered (per-pixel transparency)",
          hex(lw["exstyle"]), "WS_EX_LAYERED")
    check(not lw["layered"]["ok"], "the login window is drawn with UpdateLayeredWindow (no constant alpha)",
          lw["layered"], "GetLayeredWindowAttributes fails")
    p = pw["rect"]
    pane = list(ctx.env.layouts.pane())
    check([p[0] - r[0], p[1] - r[1], p[2] - p[0], p[3] - p[1]] == pane,
          "the pane's place (offset and size)", [p[0] - r[0], p[1] - r[1], p[2] - p[0], p[3] - p[1]], pane)
    check(pw["caption"] == GAME_CLASS, "the pane's caption", pw["caption"], GAME_CLASS)
    check(pw["owner"] == lw["hwnd"], "the pane is owned by the login window", pw["owner"], lw["hwnd"])

    # The shape: where bk.png is fully transparent the desktop shows, where it is opaque its
    # colours show (outside the pane and the six buttons).
    from PIL import Image
    desktop = Image.open(desktop_path).convert("RGB")
    bk = load_png(os.path.join(SOURCE, "skin", "bk.png"))
    backdrop = len(set(desktop.crop((r[0], r[1], r[0] + 64, r[1] + 64)).getdata()))
    check(backdrop >= 2, "the patterned desktop behind the login window", "%d colours" % backdrop, "2 or more")
    excluded = [(pane[0], pane[1], pane[0] + pane[2], pane[1] + pane[3]),
                login.union("btn_gwsy", "btn_zhcz", "btn_kfzx", "btn_wjlt"),
                login.union("btn_sys_min", "btn_sys_close")]

    def shape(path):
        screen = Image.open(path).convert("RGB")
        clear = clear_bad = solid = solid_bad = 0
        for y in range(0, lheight, 5):
            for x in range(0, lwidth, 5):
                if any(a <= x < c and b <= y < d for a, b, c, d in excluded):
                    continue
                red, green, blue, alpha = bk.getpixel((x, y))
                got = screen.getpixel((r[0] + x, r[1] + y))
                if alpha == 0:
                    clear += 1
                    if got != desktop.getpixel((r[0] + x, r[1] + y)):
                        clear_bad += 1
                elif alpha == 255:
                    solid += 1
                    if max(abs(got[0] - red), abs(got[1] - green), abs(got[2] - blue)) > 3:
                        solid_bad += 1
        return clear, clear_bad, solid, solid_bad
    # The picture may still be on its way to the screen: a few more screenshots if needed.
    end = time.time() + 3
    while True:
        clear, clear_bad, solid, solid_bad = shape(shot)
        if (clear_bad == 0 and solid_bad <= solid // 100) or time.time() > end:
            break
        time.sleep(0.1)
        shot = ctx.shot("login-window-again")
    ctx.info("shape: %d transparent samples (%d differ from the desktop), %d opaque (%d differ from bk.png)"
             % (clear, clear_bad, solid, solid_bad))
    check(clear > 1000 and clear_bad == 0, "the desktop shows through the transparent surround",
          "%d of %d differ" % (clear_bad, clear), "0")
    check(solid > 10000 and solid_bad <= solid // 100, "the opaque artwork shows as drawn",
          "%d of %d differ" % (solid_bad, solid), "at most 1%")

    link = wait_for(lambda: os.path.exists(lnk) and os.path.getsize(lnk) > 0, 10, "the desktop shortcut")
    data = open(lnk, "rb").read()
    check(data[:4] == b"\x4c\x00\x00\x00", "the shortcut is a shell link", data[:4], b"L\0\0\0")
    exe_name = "Quorvane.exe"
    check(exe_name.encode() in data or exe_name.encode("utf-16-le") in data, "the shortcut names the exe",
          "not found in %d bytes" % len(data), exe_name)
    reqs = wait_for(lambda: ctx.server.log("/client_login.php"), 10, "the login page's request")
    check(reqs[0].startswith("GET /client_login.php HTTP/1.1\r\n"), "the login page request", reqs[0][:60],
          "GET /client_login.php HTTP/1.1")
    check("User-Agent: Mozilla/4.0" in reqs[0], "the login page is requested by the browser control",
          reqs[0], "User-Agent: Mozilla/4.0 ...")
    del link
    ctx.close_login(lau)
    ctx.probe("backdrop", "off")


def on_screen(w, scr):
    r = w["rect"]
    return w["visible"] and r[0] < scr["width"] and r[1] < scr["height"] and r[2] > 0 and r[3] > 0


def check_hover(ctx, lau, desktop, label):
    """The hot picture of btn_gwsy shows while the pointer is on it, the normal one otherwise."""
    from PIL import Image
    r = lau.login()["rect"]
    expect_login, _ = login_expectation(ctx, desktop, r)
    bx, by, bw, bh = ctx.env.layouts.login().rect("btn_gwsy")
    nor = button_expectation(expect_login, "btn_gw_nor.png", bx, by)
    hot = button_expectation(expect_login, "btn_gw_hot.png", bx, by)
    box = (r[0] + bx, r[1] + by, r[0] + bx + bw, r[1] + by + bh)

    def looks(pic):
        def test():
            path = os.path.join(ctx.env.work, "hover.png")
            subprocess.run(["/usr/bin/import", "-display", ctx.env.display, "-window", "root", "-crop",
                            "%dx%d+%d+%d" % (box[2] - box[0], box[3] - box[1], box[0], box[1]), path], check=True)
            got = Image.open(path).convert("RGBA")
            dn, dh = region_diff(got, nor), region_diff(got, hot)
            return (dn, dh) if (dh < dn if pic == "hot" else dn < dh) else None
        return test
    ctx.move(r[0] + 150, r[1] + 400)
    dn, dh = wait_for(looks("normal"), 5, "the normal picture of btn_gwsy (%s)" % label)
    ctx.info("btn_gwsy %s, pointer away: differs %.1f from normal, %.1f from hot" % (label, dn, dh))
    ctx.move(box[0] + bw // 2, box[1] + bh // 2)
    dn, dh = wait_for(looks("hot"), 5, "the hot picture of btn_gwsy under the pointer (%s)" % label)
    ctx.info("btn_gwsy %s, pointer on it: differs %.1f from normal, %.1f from hot" % (label, dn, dh))
    ctx.shot("hover-official-site-" + label)
    ctx.move(r[0] + 150, r[1] + 400)
    wait_for(looks("normal"), 5, "the normal picture again after the pointer left (%s)" % label)


def s02_drag_hover_minimise(ctx):
    """Hover a link button (hot picture), drag by the background (the pane follows), minimise."""
    from PIL import Image
    desktop = Image.open(ctx.shot("desktop")).convert("RGBA")
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    r0 = lw["rect"]
    ctx.shot("login")
    check_hover(ctx, lau, desktop, "at-start")

    dx, dy = -170, 90
    ctx.drag(r0[0] + 150, r0[1] + 400, dx, dy)

    def moved():
        w = lau.login()
        return w if w and w["rect"][:2] == [r0[0] + dx, r0[1] + dy] else None
    lw = wait_for(moved, 5, "the login window to move by (%d, %d)" % (dx, dy))
    px, py, pwidth, pheight = ctx.env.layouts.pane()
    pw = wait_for(lambda: (lambda p: p if p and p["visible"] and p["rect"][:2] == [lw["rect"][0] + px,
                                                                                   lw["rect"][1] + py] else None)(
        lau.pane()), 5, "the pane to follow")
    check(pw["rect"][2] - pw["rect"][0] == pwidth and pw["rect"][3] - pw["rect"][1] == pheight, "the pane's size",
          pw["rect"], "%d x %d" % (pwidth, pheight))
    ctx.shot("dragged")
    r = lw["rect"]
    check_hover(ctx, lau, desktop, "after-drag")

    # Minimise: a point of btn_sys_min.
    mx, my, _, _ = ctx.env.layouts.login().rect("btn_sys_min")
    ctx.click(r[0] + mx + 12, r[1] + my + 20)
    lw = wait_for(lambda: (lambda w: w if w and w["iconic"] else None)(lau.login()), 5,
                  "the login window to be minimised (IsIconic)")
    scr = ctx.screen()
    pw = lau.pane(lw)
    ctx.info("minimised: login %r, pane visible=%s at %r" % (lw["rect"], pw["visible"], pw["rect"]))
    check(not on_screen(pw, scr), "the pane disappears with its owner (hidden or off the screen)", pw["rect"],
          "not on the screen")
    ctx.wine_differs("a minimised unmanaged window is drawn as a small bar at the screen's foot", not on_screen(lw, scr),
                     "the minimised login window leaves the screen", lw["rect"], "not on the screen")
    ctx.shot("minimised")
    # No taskbar on the Xvfb: the restore a taskbar button would send comes from the probe.
    ctx.probe("post", lw["hwnd"], WM_SYSCOMMAND, SC_RESTORE, 0)
    # The restore takes a few steps: wait until the window is back at its place (the pane can
    # already stand beside the minimised bar before).
    try:
        wait_for(lambda: (lambda w: w and not w["iconic"] and w["rect"] == r)(lau.login()), 5,
                 "the login window restored")
    except Failure:
        pass
    lw, pw = lau.wait_ready()
    check(not lw["iconic"] and lw["rect"] == r, "restored at the same place", lw["rect"], r)
    ctx.shot("restored")
    ctx.close_login(lau)


def iexplore_starts(ctx):
    if not os.path.exists(ctx.iexplore_log):
        return []
    out = []
    for line in open(ctx.iexplore_log, encoding="utf-8"):
        line = line.rstrip("\n")
        show = int(line.split()[0].split("=")[1])
        args = []
        rest = line.split(" ", 2)[2] if line.count(" ") >= 2 else ""
        if rest:
            args = rest[1:-1].split("] [")
        out.append((show, args))
    return out


def s03_links(ctx):
    """Each link button starts the IEXPLORE stand-in with its address and show command."""
    env = ctx.env
    home, recharge = env.url(""), env.url("/pay.html")
    service, forum = env.url("/customers.html"), env.url("/forum.php")
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    r = lw["rect"]
    n = 0
    for name, url in (("btn_gwsy", home), ("btn_zhcz", recharge), ("btn_kfzx", service), ("btn_wjlt", forum)):
        x, y = ctx.env.layouts.login().centre(name)
        ctx.click(r[0] + x, r[1] + y)
        n += 1
        starts = wait_for(lambda: (lambda s: s if len(s) >= n else None)(iexplore_starts(ctx)), 10,
                          "the IEXPLORE stand-in started by %s" % name)
        check(len(starts) == n, "one start per click of %s" % name, len(starts), n)
        check(starts[-1] == (3, [url]), "%s opens its address maximised" % name, starts[-1], (3, [url]))
        ctx.info("%s: show=%d %s" % (name, starts[-1][0], starts[-1][1][0]))
    ctx.shot("login-links-clicked")
    ctx.enter_game(lau, "/game/e2e/03/links")
    g = ctx.wait_game(lau)
    layout = ctx.env.layouts.game(g["rect"][2] - g["rect"][0], g["rect"][3] - g["rect"][1])
    for name, url in (("option_cz", recharge), ("option_gw", home), ("option_lt", forum), ("option_kf", service)):
        x, y = layout.centre(name)
        ctx.click(g["rect"][0] + x, g["rect"][1] + y)
        n += 1
        starts = wait_for(lambda: (lambda s: s if len(s) >= n else None)(iexplore_starts(ctx)), 10,
                          "the IEXPLORE stand-in started by %s" % name)
        check(len(starts) == n, "one start per click of %s" % name, len(starts), n)
        check(starts[-1] == (1, [url]), "%s opens its address in a normal window" % name, starts[-1], (1, [url]))
        ctx.info("%s: show=%d %s" % (name, starts[-1][0], starts[-1][1][0]))
    ctx.shot("game-links-clicked")
    ctx.close_game(lau, g)
    ctx.close_login(lau)


TITLE = "Quorvane 第七大陆"


def s04_enter_game(ctx):
    """Enter the game: 900 x 600 centred, then maximised; title from the page; the requests."""
    env = ctx.env
    target = "/game/e2e/04/play?server=7"
    ctx.server.reset("/game/e2e/04/")
    # The page answers slowly, so the game window is seen before its title arrives.
    ctx.server.script(target, body="<html><head><title>%s</title></head><body>game</body></html>" % TITLE,
                      headers=[["Content-Type", "text/html; charset=utf-8"]], delay_ms=1500)
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    ctx.shot("login")
    # The game layout at its own size and at the maximised one (the work area) is read before the
    # game starts: each dump runs a process under Wine, which can take longer than the page's delay.
    work = ctx.screen()["work"]
    gw, gh = ctx.env.layouts.game().size
    placed = ctx.env.layouts.game(work[2] - work[0], work[3] - work[1])
    cx = (work[0] + work[2]) // 2 - gw // 2
    cy = (work[1] + work[3]) // 2 - gh // 2
    sent = ctx.enter_game(lau, target)
    check(sent["sent"], "WM_ENTER_GAME returned", sent, "sent")
    states = sent["states"]
    ctx.info("game window states while entering: %s" % ", ".join(
        "%r%s%s@%dms" % (s["rect"], " visible" if s["visible"] else "", " maximised" if s["zoomed"] else "", s["ms"])
        for s in states))
    centred = [i for i, s in enumerate(states)
               if s["visible"] and not s["zoomed"] and s["rect"] == [cx, cy, cx + gw, cy + gh]]
    if centred:
        check(any(s["zoomed"] for s in states[centred[0]:]), "maximised after it was shown centred",
              states, "a maximised state after the centred one")
    g = ctx.wait_game(lau)
    if not centred:
        # The centred placement lasts only until the posted SC_MAXIMIZE is taken from the queue;
        # a busy machine can let the probe miss it. The restore button then shows the placement
        # the window had before it was maximised.
        ctx.info("the centred placement was not caught while entering; checked through the restore button")
        placed = ctx.env.layouts.game(g["rect"][2] - g["rect"][0], g["rect"][3] - g["rect"][1])
        x, y = placed.centre("btn_sys_restore")
        ctx.click(g["rect"][0] + x, g["rect"][1] + y)
        wait_for(lambda: (lambda x: x if x and not x["zoomed"] and x["rect"] == [cx, cy, cx + gw, cy + gh]
                          else None)(lau.game()), 5,
                 "the game window's placement before maximising: %d x %d, centred in the work area" % (gw, gh))
        x, y = ctx.env.layouts.game().centre("btn_sys_max")
        ctx.click(cx + x, cy + y)
        g = ctx.wait_game(lau)
    check(g["caption"] == GAME_CLASS, "the caption until the title arrives", g["caption"], GAME_CLASS)
    check(g["exstyle"] & WS_EX_LAYERED == 0 and not g["style"] & WS_CAPTION, "the game window is frameless",
          hex(g["style"]), "no WS_CAPTION")
    lw, pw = lau.login(), lau.pane()
    check(not lw["visible"] and not pw["visible"], "the login window and the pane are hidden",
          (lw["visible"], pw["visible"]), (False, False))
    from PIL import Image

    lx, ly, lwidth, lheight = placed.rect("label_title")

    def yellow_in_label():
        path = os.path.join(env.work, "label.png")
        subprocess.run(["/usr/bin/import", "-display", env.display, "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (lwidth, lheight, g["rect"][0] + lx, g["rect"][1] + ly), path], check=True)
        pic = Image.open(path).convert("RGB")
        return sum(1 for p in pic.getdata() if p[0] > 170 and p[1] > 170 and p[2] < 90)
    before = yellow_in_label()
    ctx.shot("game-before-title")
    check(before == 0, "the title label is empty until the title arrives", "%d yellow pixels" % before, 0)
    g = wait_for(lambda: (lambda w: w if w and w["caption"] == TITLE else None)(lau.game()), 10,
                 "the page title as the game window's caption")
    after = wait_for(yellow_in_label, 5, "the title in the title label (yellow text)")
    ctx.info("title label: %d yellow pixels after the title arrived" % after)
    ctx.shot("game-with-title")
    reqs = ctx.server.log(target)
    expected = ("GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Http-connect\r\nReferer: 127.0.0.1\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\nConnection: Keep-Alive\r\n\r\n"
                % (target, env.host()))
    check(expected in reqs, "the title request with its exact header block", reqs, expected)
    browser = [q for q in reqs if "User-Agent: Mozilla/4.0" in q]
    check(len(browser) == 1, "the game browser's request for the game address", reqs, "one request by Mozilla/4.0")
    check(len(reqs) == 2, "two requests for the game address (title fetch and browser)", len(reqs), 2)
    check(not ctx.server.log("/game/e2e/04/play?server=7&"), "no other request", "", "")
    ctx.close_game(lau, g)
    ctx.shot("back-to-login")
    ctx.close_login(lau)


def s05_title_buttons(ctx):
    """Minimise, restore, maximise; hide to the tray and back."""
    lau = ctx.start()
    lau.wait_ready()
    ctx.enter_game(lau, "/game/e2e/05/buttons")
    g = ctx.wait_game(lau)
    work = g["rect"]
    big = ctx.env.layouts.game(work[2] - work[0], work[3] - work[1])  # the layout placed in the maximised window
    gw, gh = ctx.env.layouts.game().size
    ctx.shot("maximised")
    cx = (work[0] + work[2]) // 2 - gw // 2
    cy = (work[1] + work[3]) // 2 - gh // 2
    # btn_sys_restore in the place of btn_sys_max.
    x, y = big.centre("btn_sys_restore")
    ctx.click(work[0] + x, work[1] + y)
    g = wait_for(lambda: (lambda x: x if x and not x["zoomed"] and x["rect"] == [cx, cy, cx + gw, cy + gh]
                          else None)(lau.game()), 5, "the game window restored to %d x %d, centred" % (gw, gh))
    ctx.shot("restored")
    r = g["rect"]
    x, y = ctx.env.layouts.game().centre("btn_sys_max")
    ctx.click(r[0] + x, r[1] + y)
    g = ctx.wait_game(lau)
    ctx.shot("maximised-again")
    x, y = big.centre("btn_sys_min")
    ctx.click(work[0] + x, work[1] + y)
    g = wait_for(lambda: (lambda x: x if x and x["iconic"] else None)(lau.game()), 5,
                 "the game window minimised (IsIconic)")
    ctx.info("minimised: rect=%r" % (g["rect"],))
    ctx.wine_differs("a minimised unmanaged window is drawn as a small bar at the screen's foot",
                     not on_screen(g, ctx.screen()), "the minimised game window leaves the screen", g["rect"],
                     "not on the screen")
    ctx.shot("minimised")
    # No taskbar: the restore a taskbar button would send comes from the probe.
    ctx.probe("post", g["hwnd"], WM_SYSCOMMAND, SC_RESTORE, 0)
    g = ctx.wait_game(lau)
    ctx.shot("back-from-minimised")
    x, y = big.centre("btn_hide")
    ctx.click(work[0] + x, work[1] + y)
    g = wait_for(lambda: (lambda x: x if x and not x["visible"] else None)(lau.game()), 5,
                 "the game window hidden")
    lw = lau.login()
    check(not lw["visible"], "the login window stays hidden", lw["visible"], False)
    ctx.shot("hidden-to-tray")
    # No taskbar on the Xvfb shows the icon: its double-click arrives as the icon's callback.
    ctx.wine_note("no taskbar on the Xvfb shows the tray icon; the double-click is sent as WM_TRAY_NOTIFY "
                  "(1127, 107, WM_LBUTTONDBLCLK) by the probe")
    ctx.probe("post", g["hwnd"], WM_TRAY_NOTIFY, IDI_GAME, WM_LBUTTONDBLCLK)
    g = ctx.wait_game(lau)
    ctx.shot("back-from-tray")
    ctx.close_game(lau, g)
    ctx.close_login(lau)


def cache_folder(env):
    users = os.path.join(env.prefix, "drive_c", "users")
    for u in sorted(os.listdir(users)):
        p = os.path.join(users, u, "AppData", "Local", "Microsoft", "Windows", "INetCache")
        if u != "Public" and os.path.isdir(os.path.join(users, u, "AppData")):
            return p
    raise Failure("no user folder in the prefix")


def popup_menu(lau):
    """The shown popup menu, once it has its place: the list can catch the menu window visible
    before it is sized and moved ([0, 0, 0, 0])."""
    for w in lau.windows():
        r = w["rect"]
        if w["class"] == "#32768" and w["visible"] and r[2] > r[0] and r[3] > r[1]:
            return w
    return None


def s06_settings(ctx):
    """Settings menu: "清理缓存" empties the cache and shows the fading tip; "刷新" and F5."""
    env = ctx.env
    cache = cache_folder(env)
    os.makedirs(os.path.join(cache, "e2e-folder"), exist_ok=True)
    open(os.path.join(cache, "e2e-marker.txt"), "w").write("cached")
    open(os.path.join(cache, "e2e-folder", "inner.txt"), "w").write("cached")
    target = "/game/e2e/06/settings"
    ctx.server.reset(target)
    lau = ctx.start()
    lau.wait_ready()
    ctx.enter_game(lau, target)
    g = ctx.wait_game(lau)
    wait_for(lambda: len(ctx.server.log(target)) >= 2, 10, "the game's requests")
    r = g["rect"]
    w = r[2] - r[0]
    x, y = ctx.env.layouts.game(w, r[3] - r[1]).centre("option_set")
    settings = (r[0] + x, r[1] + y)
    ctx.click(*settings)
    menu = wait_for(lambda: popup_menu(lau), 5, "the settings menu")
    mr = menu["rect"]
    ctx.info("settings menu at %r" % (mr,))
    ctx.shot("settings-menu")
    # Two items: "刷新" above, "清理缓存" below.
    ctx.click((mr[0] + mr[2]) / 2, mr[1] + (mr[3] - mr[1]) * 3 / 4)
    tip = wait_for(lambda: [x for x in lau.windows() if x["class"] == "TipWnd" and x["visible"]], 10,
                   "the tip window")[0]
    t0 = time.time()
    tx = (r[0] + r[2]) // 2 - 80
    ty = (r[1] + r[3]) // 2 - 15
    # The tip is created visible at the default place and centred right afterwards: the list may
    # catch it in between, so wait for the place it settles at.
    seen = [tip]

    def centred():
        cur = lau.window(tip["hwnd"])
        if cur:
            seen[0] = cur
        return cur and cur["rect"][:2] == [tx, ty]

    try:
        wait_for(centred, 5, "the tip at its place")
    except Failure:
        pass
    tip = seen[0]
    ctx.shot("tip")
    tr = tip["rect"]
    check([tr[2] - tr[0], tr[3] - tr[1]] == [160, 30], "the tip's size", [tr[2] - tr[0], tr[3] - tr[1]], [160, 30])
    check(tr[:2] == [tx, ty], "the tip is centred over the game window", tr[:2], [tx, ty])
    check(tip["owner"] == g["hwnd"], "the tip is owned by the game window", tip["owner"], g["hwnd"])
    alphas = []
    while True:
        cur = lau.window(tip["hwnd"])
        if not cur:
            break
        if cur.get("layered", {}).get("ok"):
            a = cur["layered"]["alpha"]
            if not alphas or alphas[-1] != a:
                alphas.append(a)
        if time.time() - t0 > 6:
            raise Failure("the tip is still there after 6 s")
        time.sleep(0.02)
    life = time.time() - t0
    ctx.info("tip: gone %.2f s after it appeared; opacity seen: %r" % (life, alphas))
    check(0.9 <= life <= 2.5, "the tip fades out in about 1.3 s", "%.2f s" % life, "0.9 to 2.5 s")
    check(len(alphas) >= 3 and alphas == sorted(alphas, reverse=True) and alphas[-1] < 160,
          "the tip's opacity falls step by step", alphas, "decreasing below 160")
    ctx.shot("tip-gone")
    check(os.path.isdir(cache), "the cache folder itself stays", os.path.isdir(cache), True)
    left = os.listdir(cache)
    check("e2e-marker.txt" not in left and "e2e-folder" not in left, "the cache's contents are deleted",
          left, "no e2e-marker.txt, no e2e-folder")

    def counts():
        log = ctx.server.log(target)
        fetches = len([r for r in log if "User-Agent: Http-connect" in r])
        return len(log) - fetches, fetches

    before = counts()
    # A title fetch runs on a thread of the launcher's own, and no later event of the launcher or
    # the server follows its request for certain; the thread does: it runs from its start, and
    # while the game page answers only after a long delay, a fetcher started by 刷新 or F5 is
    # still running once the launcher has taken the keys.
    ctx.server.script(target, body="<html><head><title>slow</title></head></html>", delay_ms=8000)
    threads = ctx.own_threads(lau)
    check(threads, "the probe sees the launcher's own threads (its main thread at least)", threads, "one or more")
    ctx.click(*settings)
    menu = wait_for(lambda: popup_menu(lau), 5, "the settings menu again")
    mr = menu["rect"]
    ctx.click((mr[0] + mr[2]) / 2, mr[1] + (mr[3] - mr[1]) / 4)
    wait_for(lambda: not popup_menu(lau), 5, "the menu to close after 刷新")
    ctx.move(r[0] + w // 2, r[1] + 300)
    ctx.key("F5")
    ctx.caught_up(lau, g["hwnd"])
    g2 = lau.game()
    check(g2 and g2["visible"] and g2["zoomed"], "the game window is unchanged after 刷新 and F5", g2, "maximised")
    started = sorted(ctx.own_threads(lau) - threads)
    check(not started, "刷新 and F5 start no thread of the launcher's (a title fetcher)", started, [])
    fetches = counts()[1]
    check(fetches == before[1] == 1, "刷新 and F5 fetch no second title", fetches, before[1])
    # The reloads are the browser's: on Windows their requests come within moments. Under Wine
    # none come, so nothing ends this wait before its time.
    try:
        wait_for(lambda: counts()[0] > before[0], 2, "the reloads' requests")
    except Failure:
        pass
    after = counts()
    ctx.info("browser requests / title fetches for the game address: %r before 刷新 and F5, %r after"
             % (before, after))
    ctx.wine_differs("IWebBrowser2::Refresh has no document to reload (no HTML engine), so 刷新 and F5 send "
                     "nothing", after[0] > before[0], "刷新 and F5 reload the game page",
                     after[0], "more than %d" % before[0])
    ctx.shot("after-refresh")
    ctx.close_game(lau, g)
    ctx.close_login(lau)


def s07_close_game(ctx):
    """Closing the game window: No changes nothing, Yes brings the login stage back; the tray
    menu's 退出 asks the same."""
    lau = ctx.start()
    lw0, pw0 = lau.wait_ready()
    ctx.enter_game(lau, "/game/e2e/07/close")
    g = ctx.wait_game(lau)
    r = g["rect"]
    layout = ctx.env.layouts.game(r[2] - r[0], r[3] - r[1])
    x, y = layout.centre("btn_sys_close")
    close = (r[0] + x, r[1] + y)
    ctx.click(*close)
    lau.painted_msgbox("the exit confirmation")
    ctx.shot("confirm-close-button")
    ctx.answer_exit(lau, IDNO, g["hwnd"])
    ctx.caught_up(lau, g["hwnd"])
    g2 = lau.game()
    check(g2 and g2["hwnd"] == g["hwnd"] and g2["visible"] and g2["zoomed"], "No leaves the game window", g2,
          "the same window, maximised")
    check(not lau.login()["visible"], "the login window stays hidden after No", True, False)
    ctx.shot("after-no")
    ctx.click(*close)
    ctx.answer_exit(lau, IDYES, g["hwnd"])
    wait_for(lambda: not lau.window(g["hwnd"]), 10, "the game window to go after Yes")
    lw, pw = lau.wait_ready()
    check(lw["rect"] == lw0["rect"] and pw["rect"] == pw0["rect"], "the login window and the pane come back "
          "where they were", (lw["rect"], pw["rect"]), (lw0["rect"], pw0["rect"]))
    ctx.shot("after-yes")

    # The tray menu.
    ctx.enter_game(lau, "/game/e2e/07/tray")
    g = ctx.wait_game(lau)
    x, y = layout.centre("btn_hide")
    ctx.click(r[0] + x, r[1] + y)
    wait_for(lambda: (lambda x: x if x and not x["visible"] else None)(lau.game()), 5, "the game window hidden")
    ctx.wine_note("no taskbar shows the tray icon; its right-click arrives as WM_TRAY_NOTIFY "
                  "(1127, 107, WM_RBUTTONUP) from the probe, the menu item is clicked with the mouse")
    for answer in (IDNO, IDYES):
        ctx.move(1300, 800)
        ctx.wait_hide_settled(lau, g["hwnd"])
        ctx.probe("post", g["hwnd"], WM_TRAY_NOTIFY, IDI_GAME, WM_RBUTTONUP)
        menu = wait_for(lambda: popup_menu(lau), 5, "the tray menu")
        mr = menu["rect"]
        ctx.info("tray menu at %r" % (mr,))
        if answer == IDNO:
            ctx.shot("tray-menu")
        ctx.click((mr[0] + mr[2]) / 2, (mr[1] + mr[3]) / 2)
        lau.painted_msgbox("the exit confirmation from the tray menu")
        if answer == IDNO:
            ctx.shot("confirm-tray-exit")
        ctx.answer_exit(lau, answer, g["hwnd"])
        if answer == IDNO:
            ctx.caught_up(lau, g["hwnd"])
            g2 = lau.window(g["hwnd"])
            check(g2 and not g2["visible"], "No leaves the game window hidden", g2 and g2["visible"], False)
            check(not lau.login()["visible"], "the login window stays hidden", True, False)
    wait_for(lambda: not lau.window(g["hwnd"]), 10, "the game window to go after Yes")
    lau.wait_ready()
    ctx.shot("back-from-tray-exit")
    ctx.close_login(lau)


def focus_login(ctx, lau, lw):
    r = lw["rect"]
    ctx.click(r[0] + 150, r[1] + 400)
    wait_for(lambda: ctx.screen()["foreground"] == lw["hwnd"], 5, "the login window in the foreground")


def s08_close_login(ctx):
    """Closing the login window: the close button, Alt+F4, the system menu's close; exit code 0."""
    lau = ctx.start(tag="08-button")
    lw, _ = lau.wait_ready()
    r = lw["rect"]
    x, y = ctx.env.layouts.login().centre("btn_sys_close")
    ctx.click(r[0] + x, r[1] + y)
    rc = lau.wait_exit()
    check(rc == 0, "exit code after the close button", rc, 0)
    ctx.info("close button: exit code %d" % rc)

    lau = ctx.start(tag="08-altf4")
    lw, pw = lau.wait_ready()
    r = lw["rect"]
    # The pane, shown last, has the focus at first: Alt+F4 there does nothing (its layout has
    # no close button).
    # A click into the pane makes sure it is in front with the focus, whatever came first.
    if ctx.screen()["foreground"] != pw["hwnd"]:
        ctx.click(pw["rect"][0] + 258, pw["rect"][1] + 160)
    fg = wait_for(lambda: (lambda f: f if f == pw["hwnd"] else None)(ctx.screen()["foreground"]), 5,
                  "the pane in the foreground")
    check(fg == pw["hwnd"], "the pane in the foreground", fg, pw["hwnd"])
    ctx.move(r[0] + 400, r[1] + 300)
    ctx.key("alt+F4")
    time.sleep(0.7)
    check(lau.alive() and lau.login()["visible"] and lau.pane()["visible"],
          "Alt+F4 in the pane leaves the launcher and the pane as they were", lau.alive(), True)
    ctx.info("Alt+F4 with the focus in the pane: nothing happened")
    # A click on the background gives the login window the focus, as a player would.
    focus_login(ctx, lau, lw)
    ctx.key("alt+F4")
    rc = lau.wait_exit()
    check(rc == 0, "exit code after Alt+F4", rc, 0)
    ctx.info("Alt+F4: exit code %d" % rc)

    lau = ctx.start(tag="08-sysmenu")
    lw, _ = lau.wait_ready()
    focus_login(ctx, lau, lw)
    ctx.key("alt+space")
    menu = wait_for(lambda: popup_menu(lau), 3, "the window menu from Alt+Space")
    ctx.shot("system-menu")
    mr = menu["rect"]
    ctx.info("system menu at %r" % (mr,))
    # "&Close" by its mnemonic (Wine's system menu ends with "About Wine" below it).
    ctx.key("c")
    rc = lau.wait_exit()
    check(rc == 0, "exit code after the system menu's close", rc, 0)
    ctx.info("system menu close: exit code %d" % rc)


def make_copies(ctx):
    env = ctx.env
    copies = os.path.join(env.work, "copies")
    os.makedirs(copies, exist_ok=True)
    restool = lambda *a: subprocess.run(["wine", env.restool_exe] + [str(x) for x in a], env=env.wine_env,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    out = {}
    # Removed: the resource is gone from the copy (rewritten without it).
    out["noskin"] = os.path.join(copies, "Quorvane-noskin.exe")
    # Not a ZIP archive.
    junk = os.path.join(copies, "not-a-zip.bin")
    open(junk, "wb").write(b"This is not a ZIP archive, only text.\r\n" * 64)
    out["notzip"] = os.path.join(copies, "Quorvane-notzip.exe")
    # An archive without GameWnd.xml: the package list without that entry.
    lst = os.path.join(copies, "package-nogame.txt")
    with open(os.path.join(SOURCE, "skin", "package.txt")) as f, open(lst, "w") as o:
        for line in f:
            if line.strip() != "GameWnd.xml":
                o.write(line)
    zipfile = os.path.join(copies, "skin-nogame.zip")
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "skintools", "skinzip.py"),
                    os.path.join(SOURCE, "skin"), lst, zipfile], check=True)
    out["nogame"] = os.path.join(copies, "Quorvane-nogame.exe")
    for args in (("remove", env.exe, out["noskin"], "ZIPRES", 129),
                 ("replace", env.exe, out["notzip"], "ZIPRES", 129, junk),
                 ("replace", env.exe, out["nogame"], "ZIPRES", 129, zipfile)):
        res = restool(*args)
        check(res.returncode == 0, "qvrestool %s" % " ".join(map(str, args[:1] + args[2:3])),
              (res.returncode, res.stdout.decode(errors="replace"), res.stderr.decode(errors="replace")), 0)
        ctx.info("qvrestool: " + res.stdout.decode(errors="replace").strip())
    return out


def s09_failure_copies(ctx):
    """The skin resource removed, not a ZIP archive, or without GameWnd.xml."""
    copies = make_copies(ctx)

    ctx.probe("backdrop", "on")
    lau = ctx.start(copies["noskin"], "09-noskin")
    lw = wait_for(lambda: (lambda w: w if w and w["visible"] else None)(lau.login()), 20,
                  "the login window without its skin")
    time.sleep(1.0)
    shot = ctx.shot("skin-removed")
    lw = lau.login()
    r = lw["rect"]
    # The same picture with the window's rectangle outlined, for the reader.
    from PIL import Image, ImageDraw
    pic = Image.open(shot).convert("RGB")
    ImageDraw.Draw(pic).rectangle((r[0], r[1], r[2] - 1, r[3] - 1), outline=(255, 0, 0), width=3)
    pic.save(ctx.shot_path("skin-removed-outlined"))
    ctx.info("without the skin: %r caption %r style %#x" % (r, lw["caption"], lw["style"]))
    check(not lw["style"] & WS_CAPTION, "a frameless window", hex(lw["style"]), "no WS_CAPTION")
    lwidth, lheight = ctx.env.layouts.login().size
    check([r[2] - r[0], r[3] - r[1]] != [lwidth, lheight], "the system's default size, not the layout's",
          [r[2] - r[0], r[3] - r[1]], "not %d x %d" % (lwidth, lheight))
    check(not lw["exstyle"] & WS_EX_LAYERED, "no per-pixel transparency without a layout", hex(lw["exstyle"]),
          "not layered")
    # The system's own input-method windows: "IME" (Wine 8), "Wine IME" (Wine 10).
    others = [w for w in lau.windows() if w["class"] not in (LOGIN_CLASS, "IME", "Wine IME")]
    check(not others, "no pane and no message", others, [])
    check(lw["caption"] == "Quorvane", "the caption is still set", lw["caption"], "Quorvane")
    ctx.probe("post", lw["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    rc = lau.wait_exit()
    check(rc == 0, "exit code after closing the empty window", rc, 0)
    ctx.probe("backdrop", "off")

    lau = ctx.start(copies["notzip"], "09-notzip")
    box = lau.painted_msgbox("the message box of the broken skin", 20)
    ctx.shot("not-a-zip-message")
    check(box["text"] == FAIL_TEXT and box["caption"] == "Duilib", "the message box",
          (box["text"], box["caption"]), (FAIL_TEXT, "Duilib"))
    check(box["icon"] == "error", "the error icon", (box["icon"], box.get("icon_scores")), "error")
    check(box["owner"] == 0, "the message box has no owner", box["owner"], 0)
    check([b["id"] for b in box["buttons"]] == [IDOK], "one OK button", box["buttons"], [IDOK])
    visible = [w for w in lau.windows() if w["visible"] and w["class"] != "#32770"]
    check(not visible, "nothing else is shown", visible, [])
    b = box["buttons"][0]["rect"]
    ctx.click((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)
    rc = lau.wait_exit()
    check(rc == 1, "exit code after the broken skin", rc, 1)
    ctx.info("not a ZIP archive: message %r / %r, icon %s, exit code %d" % (box["text"], box["caption"],
                                                                          box["icon"], rc))

    lau = ctx.start(copies["nogame"], "09-nogame")
    lau.wait_ready()
    ctx.shot("no-gamewnd-login")
    sent = ctx.enter_game(lau, "/game/e2e/09/nogame", 1500)
    ctx.info("WM_ENTER_GAME %s" % ("returned" if sent["sent"] else "did not return (the message box holds it)"))
    box = lau.painted_msgbox("the message box of the missing game layout")
    ctx.shot("no-gamewnd-message")
    check(box["text"] == FAIL_TEXT and box["caption"] == "Duilib", "the message box",
          (box["text"], box["caption"]), (FAIL_TEXT, "Duilib"))
    check(box["icon"] == "error", "the error icon", (box["icon"], box.get("icon_scores")), "error")
    check(box["owner"] == 0, "the message box has no owner", box["owner"], 0)
    b = box["buttons"][0]["rect"]
    ctx.click((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)
    rc = lau.wait_exit()
    check(rc == 1, "exit code after the missing game layout", rc, 1)
    ctx.info("no GameWnd.xml: exit code %d" % rc)


def s10_two_launchers(ctx):
    """Two launchers at once: two independent login windows."""
    a = ctx.start(tag="10-a")
    la, pa = a.wait_ready()
    b = ctx.start(tag="10-b")
    lb, pb = b.wait_ready()
    check(a.pid != b.pid, "two processes", b.pid, "not %d" % a.pid)
    check(la["hwnd"] != lb["hwnd"] and pa["owner"] == la["hwnd"] and pb["owner"] == lb["hwnd"],
          "each login window has its own pane", (pa["owner"], pb["owner"]), (la["hwnd"], lb["hwnd"]))
    check(la["rect"] == lb["rect"], "both start centred at the same place", lb["rect"], la["rect"])
    ctx.shot("two-started")
    r = lb["rect"]
    dx, dy = -300, 160
    ctx.drag(r[0] + 150, r[1] + 400, dx, dy)
    lb = wait_for(lambda: (lambda w: w if w and w["rect"][:2] == [r[0] + dx, r[1] + dy] else None)(b.login()), 5,
                  "the second login window to move")
    px, py = ctx.env.layouts.pane()[:2]
    pb = wait_for(lambda: (lambda p: p if p and p["rect"][:2] == [lb["rect"][0] + px, lb["rect"][1] + py]
                           else None)(b.pane()), 5, "the second pane to follow")
    la2, pa2 = a.login(), a.pane()
    check(la2["rect"] == la["rect"] and pa2["rect"] == pa["rect"], "the first launcher did not move",
          (la2["rect"], pa2["rect"]), (la["rect"], pa["rect"]))
    ctx.shot("second-moved")
    ctx.enter_game(b, "/game/e2e/10/b")
    gb = ctx.wait_game(b)
    la2, pa2 = a.login(), a.pane()
    check(la2["visible"] and pa2["visible"], "the first launcher stays in its login stage",
          (la2["visible"], pa2["visible"]), (True, True))
    check(not a.games(), "the first launcher has no game window", a.games(), [])
    ctx.shot("second-in-game")
    ctx.close_game(b, gb)
    ctx.shot("second-back")
    ctx.close_login(b)
    check(a.alive() and a.login()["visible"], "the first launcher goes on after the second ended", a.alive(), True)
    ctx.close_login(a)


def s11_soak(ctx):
    """Soak: rounds of entering the game and closing it in one process; object and handle counts."""
    rounds = int(os.environ.get("QV_E2E_SOAK_ROUNDS", "50"))
    target = "/game/e2e/11/round"
    ctx.server.reset(target)
    # The pointer rests where no button is, so no tooltip comes and goes during the rounds.
    ctx.move(5, 500)
    lau = ctx.start()
    lau.wait_ready()
    counts = []
    t_start = time.time()
    for i in range(1, rounds + 1):
        ctx.enter_game(lau, "%s?n=%d" % (target, i))
        g = ctx.wait_game(lau)
        # The title has arrived: the round's fetcher thread has done its work.
        g = wait_for(lambda: (lambda w: w if w and w["caption"] == "Quorvane Test" else None)(lau.game()), 10,
                     "the title in round %d" % i)
        if i == 1 or i == rounds:
            ctx.shot("round-%d-game" % i)
        ctx.close_game(lau, g)
        check(lau.alive(), "the launcher is still running after round %d" % i, lau.alive(), True)
        c = ctx.probe.one("counts", lau.pid)
        c["classes"] = sorted(w["class"] for w in ctx.probe("tree", lau.pid))
        counts.append(c)
        if i == 1 or i == rounds or i % 10 == 0:
            ctx.info("round %d: gdi=%s user=%s handles=%s windows=%s (%.1f s)" % (
                i, c["gdi"], c["user"], c["handles"], c["windows"], time.time() - t_start))
    per_round = (time.time() - t_start) / rounds
    ctx.info("%d rounds, %.2f s per round" % (rounds, per_round))
    ctx.shot("after-soak")
    first = counts[0]
    if first["gdi_source"] != "GetGuiResources":
        ctx.wine_note("GetGuiResources is not implemented; GDI objects are counted in Wine's GDI handle table "
                      "of the process (source %s)" % first["gdi_source"])
    if first["user_source"] != "GetGuiResources":
        ctx.wine_note("GetGuiResources is not implemented and Wine has no per-process USER object count; the "
                      "process's windows are counted instead")
    if first["handle_source"] != "GetProcessHandleCount":
        ctx.wine_note("GetProcessHandleCount answers 0; handles are counted by duplicating every handle "
                      "value of the process's table (DuplicateHandle)")
    grown = [x for x in counts[-1]["classes"] if counts[-1]["classes"].count(x) > first["classes"].count(x)]
    if grown:
        ctx.info("windows of the last round that round 1 did not have: %s" % ", ".join(sorted(set(grown))))
    if "gdi_types" in first:
        ctx.info("GDI objects by type (Wine's type byte: count): round 1 %s; round %d %s" % (
            first["gdi_types"], rounds, counts[-1]["gdi_types"]))
    if wine_major() >= 10 and "gdi_types" in first:
        # Known Wine 10 gap: a window destroyed after SetWindowRgn leaves one region object behind
        # in its process (a bare program that hands each region to SetWindowRgn, as the launcher
        # does, shows the same; Wine 8 frees them). Region objects (type 04) are reported and the
        # bound applies to every other GDI object.
        def regions(c):
            return dict(item.split(":") for item in c["gdi_types"].split()).get("04", "0")
        ctx.wine_note("a window with a region (SetWindowRgn) leaves one region object behind when it is "
                      "destroyed; region objects: round 1 %s, round %d %s; the GDI bound counts the others"
                      % (regions(first), rounds, regions(counts[-1])))
        for c in counts:
            c["gdi"] -= int(regions(c))
    bounds = {"gdi": 10, "user": 10, "handles": 20, "windows": 3}
    for key, bound in bounds.items():
        values = [c[key] for c in counts]
        if first[key] < 0:
            continue
        check(max(values) <= first[key] + bound, "%s stays within %d of round 1's" % (key, bound),
              "first %d, max %d (round %d), last %d" % (first[key], max(values), values.index(max(values)) + 1,
                                                       values[-1]), "at most %d" % (first[key] + bound))
    ctx.close_login(lau)


def strip_brightness(ctx, x, y, w, h):
    """The mean brightness (0 to 255) of a strip of the screen."""
    from PIL import Image
    path = os.path.join(ctx.env.work, "strip.png")
    subprocess.run(["/usr/bin/import", "-display", ctx.env.display, "-window", "root", "-crop",
                    "%dx%d+%d+%d" % (w, h, x, y), path], check=True)
    pic = Image.open(path).convert("L")
    data = list(pic.getdata())
    return sum(data) / len(data)


def s12_fullscreen(ctx):
    """F11 in the game page: the whole screen without the title bar; F11 again: maximised with it."""
    lau = ctx.start()
    lau.wait_ready()
    ctx.enter_game(lau, "/game/e2e/12/fullscreen")
    g = ctx.wait_game(lau)
    r = g["rect"]
    scr = ctx.screen()
    whole = [0, 0, scr["width"], scr["height"]]
    # The page takes the keys: the pointer clicks into it.
    ctx.click((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)
    # Between the title label and the link buttons the title bar shows only its dark texture.
    bar = (r[0] + 300, r[1] + 8, 200, 18)
    dark = strip_brightness(ctx, *bar)
    check(dark < 100, "the title bar is there before F11", "brightness %.0f" % dark, "below 100")
    ctx.key("F11")
    full = wait_for(lambda: (lambda x: x if x and x["visible"] and not x["zoomed"] and x["rect"] == whole
                             else None)(lau.game()), 5, "the game window over the whole screen %r" % (whole,))
    check(full["hwnd"] == g["hwnd"], "the same game window", full["hwnd"], g["hwnd"])
    light = wait_for(lambda: (lambda b: b if b > 150 else None)(strip_brightness(ctx, *bar)), 5,
                     "the browser where the title bar was")
    ctx.info("title bar strip: brightness %.0f windowed, %.0f fullscreen" % (dark, light))
    if scr["work"] == whole:
        ctx.wine_note("no taskbar: the work area is the whole screen, so fullscreen and maximised have the same "
                      "rectangle; fullscreen is told by the hidden title bar and the normal (not maximised) state")
    ctx.shot("fullscreen")
    ctx.key("F11")
    g = ctx.wait_game(lau)
    back = wait_for(lambda: (lambda b: b if b < 100 else None)(strip_brightness(ctx, *bar)), 5,
                    "the title bar back after F11 again")
    ctx.info("title bar strip after F11 again: brightness %.0f" % back)
    ctx.shot("maximised-again")
    ctx.close_game(lau, g)
    ctx.close_login(lau)


SCENARIOS = [
    (1, "start", s01_start), (2, "drag_hover_minimise", s02_drag_hover_minimise), (3, "links", s03_links),
    (4, "enter_game", s04_enter_game), (5, "title_buttons", s05_title_buttons), (6, "settings", s06_settings),
    (7, "close_game", s07_close_game), (8, "close_login", s08_close_login),
    (9, "failure_copies", s09_failure_copies), (10, "two_launchers", s10_two_launchers), (11, "soak", s11_soak),
    (12, "fullscreen", s12_fullscreen),
]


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build", "win"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("scenarios", nargs="*")
    args = ap.parse_args()
    if args.list:
        for n, name, fn in SCENARIOS:
            print("%2d %-22s %s" % (n, name, fn.__doc__.split("\n")[0]))
        return 0
    def wanted(n, name):
        return any((w.isdigit() and int(w) == n) or w == name for w in args.scenarios)
    chosen = [s for s in SCENARIOS if not args.scenarios or wanted(s[0], s[1])]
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
    sys.exit(main())
