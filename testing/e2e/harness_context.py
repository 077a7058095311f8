"""The context a scenario of the end-to-end harness works in (Ctx): its desktop's probe and the
loopback server, the launchers it starts, screenshots, Wine notes, real mouse and keyboard input
on the Xvfb, the X input focus, the helpers several scenarios share, its table's rows and
desktops of their own.
"""
import os
import subprocess
import time

from harness_checks import Failure, check, wait_for
from harness_launcher import (EXIT_CAPTION, EXIT_TEXT, IDI_GAME, IDNO, IDYES, SC_CLOSE, WM_LBUTTONDBLCLK,
                              WM_SYSCOMMAND, WM_TRAY_NOTIFY, Launcher, ScaledDesktop, winpath)
from harness_probe import Probe
from harness_server import Server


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
