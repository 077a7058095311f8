"""The launcher's processes and desktops for the end-to-end harness: the build and the Wine
environment (Env), the skin's layouts (Layouts), the launcher's window classes, texts and
messages, one launcher process and its windows (Launcher), a desktop of its own at a display
scale (ScaledDesktop: a copy of the prefix with its LogPixels, its own wineserver and Xvfb), and
the launchers an earlier run left.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "skintools"))
import layout_dump  # noqa: E402

from harness_checks import Failure, check, wait_for
from harness_probe import Probe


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
        # The row's context is a scenario's Ctx, whose module imports this one: taken here, when
        # both are loaded.
        from harness_context import Ctx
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
