#!/usr/bin/env python3
"""Runs every benchmark of the launcher and prints one table; writes it as CSV.

    run_bench.py BUILD_ROOT      (BUILD_ROOT holds the native and win build trees)

The Windows programs run under Wine in a prefix of the benchmark's own (BUILD_ROOT/bench/wineprefix)
on the harness's private Xvfb, with the loopback test server on a port of its own. The rows at 144 DPI
(figures 1 and 2) run in a second prefix (BUILD_ROOT/bench/wineprefix-144, LogPixels 144) with a
wineserver and a larger Xvfb of its own, so that the 96-DPI rows run as they always have.
"""
import csv
import json
import os
import select
import shutil
import socket
import statistics
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1])
NATIVE = os.path.join(BUILD, "native", "bench")
WIN = os.path.join(BUILD, "win")
OUT = os.path.join(BUILD, "bench")
HARNESS = os.path.join(OUT, "harness")
PREFIX = os.path.join(OUT, "wineprefix")
WINERUN = os.path.join(ROOT, "scripts", "wine", "winerun")
TITLE = "Quorvane bench title"
# Tree sizes of the cache-clean figure and the big page of the fetch figure.
# The big tree is 30,000 files by default: cmd's rd deletes about 450 files a second under Wine,
# so 100,000 files would take it almost four minutes per run. QV_BENCH_BIG_TREE=100000 for the
# full size.
CLEAN_SIZES = [10000, int(os.environ.get("QV_BENCH_BIG_TREE", "30000"))]
BIG_PAGE_KB = 200 * 1024

ENV = dict(os.environ, QV_WINEPREFIX=PREFIX, QV_HARNESS_DIR=HARNESS, WINEPREFIX=PREFIX)

# The scaled rows: the DPI, the login frame's size there (996 x 681 at the scale, each side rounded
# as the toolkit rounds a scaled length: 681 x 1.5 = 1021.5 gives 1022) and the screen. The test
# harness's 1600 x 1000 screen is too small for that frame: the login window would take the fit
# scale (141 DPI, 1463 x 1000) instead, so the scaled prefix gets a 1920 x 1080 screen, where the
# whole work area (no taskbar, no window manager) holds the window at 1.5x.
BASE_DPI, BASE_FRAME = 96, (996, 681)
SCALED_DPI, SCALED_FRAME = 144, (1494, 1022)
SCALED_SCREEN = "1920x1080x24"
SCALED_PREFIX = os.path.join(OUT, "wineprefix-%d" % SCALED_DPI)
SCALED_HARNESS = os.path.join(OUT, "harness-%d" % SCALED_DPI)
SCALED_ENV = dict(os.environ, QV_WINEPREFIX=SCALED_PREFIX, QV_HARNESS_DIR=SCALED_HARNESS, WINEPREFIX=SCALED_PREFIX)
rows = []


def log(msg):
    print("bench: " + msg, file=sys.stderr, flush=True)


def collect(text):
    for line in text.splitlines():
        if line.startswith("BENCH|"):
            f = line.split("|")[1:]
            rows.append(dict(figure=f[0], what=f[1], ours=float(f[2]), baseline=float(f[3]), unit=f[4],
                             ratio=float(f[5]), goal=f[6], met=f[7], note=f[8] if len(f) > 8 else ""))


def add(figure, what, ours, baseline, unit, ratio, goal, met, note=""):
    rows.append(dict(figure=figure, what=what, ours=ours, baseline=baseline, unit=unit, ratio=ratio, goal=goal,
                     met="yes" if met else "no", note=note))


class Invalid(Exception):
    """A figure that could not be measured: its rows are INVALID with this reason."""


def invalid(figure, what, reason):
    rows.append(dict(figure=figure, what=what, ours=0.0, baseline=0.0, unit="", ratio=0.0, goal="", met="INVALID",
                     note=reason if reason.startswith("INVALID") else "INVALID: " + reason))


def run(cmd, timeout=600, check=True, env=None):
    try:
        p = subprocess.run(cmd, env=env or ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)
    except subprocess.TimeoutExpired as e:
        # The programs have deadlines of their own; this one catches a program that cannot even
        # report. Whatever rows it printed still count.
        collect(e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or ""))
        raise Invalid("%s did not end within %d s" % (os.path.basename(cmd[1] if len(cmd) > 1 else cmd[0]), timeout))
    if check and p.returncode != 0:
        raise Invalid("%s failed (%d): %s" % (os.path.basename(cmd[1] if len(cmd) > 1 else cmd[0]), p.returncode,
                                              p.stderr.strip()[-300:].replace("\n", " ").replace("|", "/")))
    return p.stdout


def wine(exe, *args, timeout=600, check=True, env=None):
    return run([WINERUN, os.path.join(WIN, "bench", exe)] + list(args), timeout=timeout, check=check, env=env)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def harness_port():
    """The port of the harness's test server: the build's test port when it is free, since the
    launcher under test asks that port for its login page (figure 9 drags the login window with
    its page shown); else any free port (the suite's own server is then answering there)."""
    try:
        with open(os.path.join(BUILD, "test-port")) as f:
            port = int(f.read().strip())
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the test server binds it
        try:
            s.bind(("127.0.0.1", port))
            return port
        finally:
            s.close()
    except (OSError, ValueError):
        return free_port()


def script(port, spec):
    req = urllib.request.Request("http://127.0.0.1:%d/__script" % port, data=json.dumps(spec).encode(),
                                 method="POST")
    urllib.request.urlopen(req, timeout=10).read()


def win_path(unix):
    return "Z:" + unix.replace("/", "\\")


# ---- native figures

def native_figures():
    for exe in ("bench_pictures", "bench_layouts"):
        log(exe)
        collect(run([os.path.join(NATIVE, exe)]))


# ---- figure 8: size

def size_figure():
    exe = os.path.join(WIN, "app", "Quorvane.exe")
    skin = os.path.join(WIN, "skin", "skin.zip")
    limit = 3.0 * 1024 * 1024
    size, skin_size = os.path.getsize(exe), os.path.getsize(skin)
    stripped = b".debug_info" not in open(exe, "rb").read()
    add("8", "size: stripped Quorvane.exe, skin included (skin.zip %d bytes = %.0f%% of the exe)"
        % (skin_size, 100.0 * skin_size / size), size / 1048576.0, limit / 1048576.0, "MiB", size / limit,
        "<= 3.0 MiB", size <= limit and stripped, "baseline column: the limit" + ("" if stripped else "; NOT stripped"))


# ---- the scaled prefix (figures 1 and 2 at 144 DPI)

class ScaledHarness:
    """A private Xvfb of SCALED_SCREEN and a persistent wineserver for SCALED_PREFIX, whose
    HKCU\\Control Panel\\Desktop LogPixels is SCALED_DPI. Wine reads the value when a prefix's
    wineserver starts its session, so it is written first and the server started afresh after it.
    Everything started here is stopped by its PID (the wineserver with that prefix only)."""

    def __init__(self):
        self.xvfb = None

    def start(self):
        os.makedirs(SCALED_HARNESS, exist_ok=True)
        self.stop()
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", SCALED_SCREEN, "-nolisten",
                                      "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                     stdout=open(os.path.join(SCALED_HARNESS, "xvfb.log"), "w"),
                                     stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write)
        with open(os.path.join(SCALED_HARNESS, "xvfb.pid"), "w") as f:
            f.write(str(self.xvfb.pid))
        num = b""
        deadline = time.time() + 20
        while not num.endswith(b"\n") and time.time() < deadline:
            if not select.select([read], [], [], max(0.0, deadline - time.time()))[0]:
                break
            chunk = os.read(read, 16)
            if not chunk:
                break
            num += chunk
        os.close(read)
        if not num.strip().isdigit():
            raise Invalid("the %s Xvfb of the %d-DPI prefix did not start" % (SCALED_SCREEN, SCALED_DPI))
        display = ":" + num.strip().decode()
        with open(os.path.join(SCALED_HARNESS, "display"), "w") as f:
            f.write(display + "\n")
        SCALED_ENV["DISPLAY"] = display
        # The prefix itself: created once like every prefix of the project (env.sh).
        run(["bash", "-c", 'source "$1"; qv_wine_prefix_init', "init", os.path.join(ROOT, "scripts", "wine", "env.sh")],
            timeout=300, env=SCALED_ENV)
        run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
             str(SCALED_DPI), "/f"], timeout=120, env=SCALED_ENV)
        # The value is saved when that server ends; the persistent one below starts with it.
        run(["wineserver", "-w"], timeout=60, env=SCALED_ENV, check=False)
        log_file = open(os.path.join(SCALED_HARNESS, "wineserver.log"), "w")
        subprocess.run(["wineserver", "-p"], env=SCALED_ENV, stdin=subprocess.DEVNULL, stdout=log_file,
                       stderr=subprocess.STDOUT, start_new_session=True, timeout=60)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=SCALED_ENV, stdin=subprocess.DEVNULL, stdout=log_file,
                       stderr=subprocess.STDOUT, start_new_session=True, timeout=120)
        log("%d-DPI prefix on display %s (%s)" % (SCALED_DPI, display, SCALED_SCREEN))

    @staticmethod
    def _is_our_xvfb(pid):
        try:
            cmdline = open("/proc/%d/cmdline" % pid, "rb").read().split(b"\0")
        except OSError:
            return False
        return bool(cmdline) and os.path.basename(cmdline[0]) == b"Xvfb" and SCALED_SCREEN.encode() in cmdline

    def stop(self):
        if os.path.exists(os.path.join(SCALED_PREFIX, "system.reg")):
            subprocess.run(["wineserver", "-k"], env=SCALED_ENV, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            subprocess.run(["wineserver", "-w"], env=SCALED_ENV, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        pid_file = os.path.join(SCALED_HARNESS, "xvfb.pid")
        if os.path.exists(pid_file):
            pid = int(open(pid_file).read().strip() or 0)
            if self.xvfb is not None and self.xvfb.pid == pid:
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(10)
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()
                    self.xvfb.wait()
            elif pid and self._is_our_xvfb(pid):
                # A run that ended without stopping it left its Xvfb (the PID still names it).
                os.kill(pid, 15)
            os.remove(pid_file)
        self.xvfb = None
        SCALED_ENV.pop("DISPLAY", None)


SCALED = ScaledHarness()


def scaled_check(figures, dpi, size):
    """Why a measurement at `dpi` is not the figure its row names, or None: the process must see
    that DPI, and the login frame it pushed must be the frame laid out at the scale."""
    seen = int(figures.get("dpi", 0))
    if seen != dpi:
        return "the process saw %d DPI, not %d (the prefix's LogPixels did not take)" % (seen, dpi)
    w, h = int(figures.get("width", 0)), int(figures.get("height", 0))
    if (w, h) != size:
        return ("the login frame pushed at %d DPI is %d x %d, not %d x %d%s" %
                (dpi, w, h, size[0], size[1], " (the launcher did not lay it out at the scale)" if dpi != BASE_DPI else ""))
    return None


# ---- figure 1: cold start

START_WHAT = "cold start: process creation to the first push of the login frame vs %s"
# The launcher's start goes on after the first push until the web login pane is shown (its
# creation may come before or after the push: "pane" and "browser" measure it wherever it is).
PHASES = [("entry", "to wWinMain"), ("prewindow", "wWinMain to the login window"),
          ("create", "login window creation"), ("shortcut", "shortcut before the first frame"), ("fonts", "fonts"),
          ("topaint", "creation to first paint"), ("compose", "compose"), ("pictures", "of which pictures"),
          ("push", "push"), ("pane", "the pane's creation"), ("browser", "of which the browser control"),
          ("afterpush", "pane after the first push"), ("paneshown", "to the pane shown")]


def start_figure(rounds=15):
    result = os.path.join(OUT, "start.txt")
    # The starts at 144 DPI are the same exes in the scaled prefix; the six alternate.
    scaled = "bench_start_launcher.exe@%d" % SCALED_DPI
    scaled_platform = "bench_start_platform.exe@%d" % SCALED_DPI
    scaled_bare = "bench_start_bare.exe@%d" % SCALED_DPI
    exes = ["bench_start_launcher.exe", "bench_start_platform.exe", "bench_start_bare.exe", scaled, scaled_platform,
            scaled_bare]
    figures = {exe: {} for exe in exes}

    last_prefix = [None]

    def once(exe, measured=True):
        name, _, dpi = exe.partition("@")
        if measured and last_prefix[0] != dpi:
            # A start in a prefix whose wineserver and services sat idle while the other prefix ran
            # takes up to twice as long to reach wWinMain (seen on this machine: 305 against 185 ms
            # for the same exe, depending only on what ran before it). That is Wine's, not the
            # program's: an unmeasured bare start first, so that every measured start follows one
            # in its own prefix.
            once("bench_start_bare.exe" + ("@" + dpi if dpi else ""), measured=False)
        last_prefix[0] = dpi
        if os.path.exists(result):
            os.remove(result)
        wine(name, win_path(result), timeout=90, check=False, env=SCALED_ENV if dpi else None)
        text = open(result).read() if os.path.exists(result) else ""
        lines = text.splitlines()
        if not lines or lines[0] != "ok":
            raise Invalid("%s: %s" % (exe, lines[0] if lines else "INVALID: no result file"))
        if not measured:
            return
        for line in lines[1:]:
            key, value = line.split()
            figures[exe].setdefault(key, []).append(float(value))

    for exe in exes:  # the first start of a prefix pays for Wine's own warm-up
        once(exe)
    for f in figures.values():
        f.clear()
    for r in range(rounds):
        order = exes if r % 2 == 0 else exes[::-1]
        for exe in order:
            once(exe)
    med = {exe: {k: statistics.median(v) for k, v in f.items()} for exe, f in figures.items()}
    with open(os.path.join(OUT, "start-runs.json"), "w") as f:  # every start's phases, for a closer look
        json.dump({"medians": med, "runs": figures}, f, indent=1)
    ph = med["bench_start_launcher.exe"]
    o = ph["frame"]
    pl = med["bench_start_platform.exe"]["frame"]
    b = med["bench_start_bare.exe"]["frame"]
    phases = "; ".join("%s %.1f" % (label, ph.get(k, 0)) for k, label in PHASES)
    what = START_WHAT % "the platform baseline (same imports, layered window, default font, WebBrowser in place)"
    reason = scaled_check(ph, BASE_DPI, BASE_FRAME)
    if reason:
        invalid("1", what, reason)
    else:
        # The bare exe is no goal: under Wine the platform baseline alone takes 1.15-1.7 x its time
        # (the same imports loading), so the platform baseline is the floor. It stays in the note.
        add("1", what, o, pl, "ms", o / pl, "<= 1.1", o / pl <= 1.1,
            "median ms of %d alternated starts (a launcher start counts once its login pane was shown too); "
            "launcher phases: %s; fonts created %d, pictures decoded %d; "
            "to wWinMain: platform %.1f, bare %.1f; the bare layered exe's frame %.1f ms (launcher %.2f x, "
            "platform %.2f x; no goal)" % (rounds, phases, ph.get("fontcount", 0), ph.get("picturecount", 0),
                                            med["bench_start_platform.exe"]["entry"],
                                            med["bench_start_bare.exe"]["entry"], b, o / b, pl / b))
    sc = med[scaled]
    what = "cold start at %d DPI (%d x %d frame) vs the same at %d DPI" % (SCALED_DPI, SCALED_FRAME[0],
                                                                          SCALED_FRAME[1], BASE_DPI)
    reason = scaled_check(sc, SCALED_DPI, SCALED_FRAME)
    if reason:
        # What the start took all the same, for whoever looks at the note; the row is not that figure.
        invalid("1", what, "%s; measured all the same: %.1f ms against %.1f at %d DPI" %
                (reason, sc["frame"], o, BASE_DPI))
    else:
        phases = "; ".join("%s %.1f" % (label, sc.get(k, 0)) for k, label in PHASES)
        add("1", what, sc["frame"], o, "ms", sc["frame"] / o, "<= 1.3", sc["frame"] / o <= 1.3,
            "median ms of the same alternated starts, in a prefix at LogPixels %d on a %s screen; launcher phases "
            "at %d DPI: %s; fonts created %d, pictures decoded %d; in that prefix the platform baseline's frame "
            "%.1f ms (launcher %.2f x; to wWinMain %.1f) and the bare exe's %.1f ms (to wWinMain %.1f)" %
            (SCALED_DPI, SCALED_SCREEN, SCALED_DPI, phases, sc.get("fontcount", 0), sc.get("picturecount", 0),
             med[scaled_platform]["frame"], sc["frame"] / med[scaled_platform]["frame"],
             med[scaled_platform]["entry"], med[scaled_bare]["frame"], med[scaled_bare]["entry"]))


# ---- figure 2: painting

def paint_figure(pairs=3):
    # The 96-DPI rows (the full frame against the bare push, the hover repaint) in one program.
    collect(wine("bench_paint.exe", timeout=200))
    # The full frame at 144 DPI against the one at 96, per pixel pushed: each measured alone in
    # its prefix, the two alternated.
    what = "paint: full frame at %d DPI (%d x %d) vs at %d DPI (%d x %d), per pixel pushed" % (
        SCALED_DPI, SCALED_FRAME[0], SCALED_FRAME[1], BASE_DPI, BASE_FRAME[0], BASE_FRAME[1])
    frames = {BASE_DPI: [], SCALED_DPI: []}
    for r in range(pairs):
        order = [(BASE_DPI, BASE_FRAME, None), (SCALED_DPI, SCALED_FRAME, SCALED_ENV)]
        for dpi, size, env in (order if r % 2 == 0 else order[::-1]):
            out = wine("bench_paint.exe", "full", str(dpi), str(size[0]), str(size[1]), timeout=200, env=env)
            line = next((l for l in out.splitlines() if l.startswith("FRAME|")), None)
            if line is None:
                raise Invalid("bench_paint full %d printed no frame line" % dpi)
            f = line.split("|")
            if len(f) > 6 and f[6]:
                return invalid("2", what, f[6])
            frames[dpi].append((float(f[4]), float(f[5])))
    px = lambda size: size[0] * size[1]
    frame_ms = {dpi: statistics.median(ms for ms, _ in runs) for dpi, runs in frames.items()}
    ours = frame_ms[SCALED_DPI] * 1e6 / px(SCALED_FRAME)
    base = frame_ms[BASE_DPI] * 1e6 / px(BASE_FRAME)
    bare_ratio = lambda runs: statistics.median(ms / bare for ms, bare in runs if bare > 0)
    add("2", what, ours, base, "ns/pixel", ours / base, "<= 1.3", ours / base <= 1.3,
        "median of %d alternated runs each (ms per frame %.2f at %d DPI, %.2f at %d); our frame against the bare "
        "push of the same size: %.2f x at %d DPI, %.2f x at %d DPI" %
        (pairs, frame_ms[SCALED_DPI], SCALED_DPI, frame_ms[BASE_DPI], BASE_DPI, bare_ratio(frames[SCALED_DPI]),
         SCALED_DPI, bare_ratio(frames[BASE_DPI]), BASE_DPI))


# ---- figure 9: dragging the login window

def drag_figure():
    collect(wine("bench_drag.exe", timeout=200))


# ---- figure 5: title fetch

def fetch_figure(port):
    block = "h" * 1023 + "\n"
    suffix = "<title>%s</title></html>" % TITLE
    for label, kb, rounds, extra in (("1 MB", 1024, 31, []), ("%d MB" % (BIG_PAGE_KB // 1024), BIG_PAGE_KB, 9, ["memory"])):
        path = "/bench/page-%d" % kb
        script(port, {"path": path, "body": block, "repeat": kb, "suffix": suffix})
        log("fetch " + label)
        collect(wine("bench_fetch.exe", "http://127.0.0.1:%d%s" % (port, path), label.replace(" ", ""), str(rounds),
                     *extra, timeout=1800))


# ---- figure 6: cache clean

def make_tree(path, files, per_dir=100):
    os.makedirs(path, exist_ok=True)
    payload = b"x" * 200
    for d in range((files + per_dir - 1) // per_dir):
        sub = os.path.join(path, "Content.IE5", "D%04d" % d)
        os.makedirs(sub)
        for i in range(min(per_dir, files - d * per_dir)):
            with open(os.path.join(sub, "entry%03d[1].htm" % i), "wb") as f:
                f.write(payload)


def clean_figure():
    base_dir = os.path.join(PREFIX, "drive_c", "qvbench")
    shutil.rmtree(base_dir, ignore_errors=True)
    for files in CLEAN_SIZES:
        # cmd's rd needs over a minute for the big tree under Wine: it gets one alternated pair.
        rounds = 3 if files <= 10000 else 1
        ours, base = [], []
        log("clean %d files" % files)
        for r in range(rounds):
            a, b = os.path.join(base_dir, "ours"), os.path.join(base_dir, "rd")
            make_tree(a, files)
            make_tree(b, files)
            order = [("ours", a, ours), ("rd", b, base)]
            for mode, path, into in (order if r % 2 == 0 else order[::-1]):
                into.append(float(wine("bench_clean.exe", mode, "C:\\qvbench\\" + os.path.basename(path),
                                       timeout=1800).strip()))
                log("  %s: %.0f ms" % (mode, into[-1]))
            left = sum(len(fs) for _, _, fs in os.walk(a))
            if left or os.path.exists(b):
                raise Invalid("clean left files: ours %d, rd %s" % (left, os.path.exists(b)))
            shutil.rmtree(base_dir, ignore_errors=True)
        o, bm = statistics.median(ours), statistics.median(base)
        add("6", "cache clean: tree of %d files in %d folders vs cmd /c rd /s /q" % (files, files // 100),
            o, bm, "ms", o / bm, "<= 1.0", o / bm <= 1.0)


# ---- figure 7: responsiveness

def timer_figure(port):
    cache = wine("bench_timer.exe", "cache-path").strip()
    unix = run(["winepath", "-u", cache]).strip()
    shutil.rmtree(unix, ignore_errors=True)
    make_tree(unix, 10000)
    log("responsiveness")
    collect(wine("bench_timer.exe", "run", "http://127.0.0.1:%d/bench/page-%d" % (port, BIG_PAGE_KB), timeout=1800))


def print_table():
    header = ["Figure", "Measure", "Ours", "Baseline", "Unit", "Ratio", "Goal", "Met"]
    table = [[r["figure"], r["what"], "%.2f" % r["ours"], "%.2f" % r["baseline"], r["unit"], "%.2f" % r["ratio"],
              r["goal"], r["met"]] for r in rows]
    widths = [max([len(h)] + [len(t[i]) for t in table]) for i, h in enumerate(header)]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for t in table:
        print(line(t))
    notes = [r for r in rows if r["note"]]
    for r in notes:
        print("  figure %s, %s: %s" % (r["figure"], r["what"].split(":")[0], r["note"]))
    with open(os.path.join(OUT, "results.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["figure", "measure", "ours", "baseline", "unit", "ratio", "goal", "met", "note"])
        for r in rows:
            w.writerow([r["figure"], r["what"], "%.3f" % r["ours"], "%.3f" % r["baseline"], r["unit"],
                        "%.3f" % r["ratio"], r["goal"], r["met"], r["note"]])
    print("CSV: " + os.path.join(OUT, "results.csv"))


def guarded(figure, what, fn, *args):
    """Runs one figure; a failure becomes an INVALID row instead of ending the run."""
    try:
        fn(*args)
    except Invalid as e:
        log("figure %s INVALID: %s" % (figure, e))
        invalid(figure, what, str(e))
    except Exception as e:  # a fault of the runner itself is reported the same way
        log("figure %s INVALID: %r" % (figure, e))
        invalid(figure, what, "%s: %s" % (type(e).__name__, e))


def main():
    os.makedirs(OUT, exist_ok=True)
    only = set(sys.argv[2:])  # optional figure numbers, for working on one figure
    want = lambda n: not only or n in only
    if want("3") or want("4"):
        guarded("3", "pictures and layouts (native)", native_figures)
    if want("8"):
        guarded("8", "size", size_figure)
    port = harness_port()
    log("starting the harness (Xvfb, wineserver, test server on %d)" % port)
    run([os.path.join(ROOT, "scripts", "wine", "harness.sh"), "start", HARNESS, str(port)], timeout=300)
    try:
        scaled = None  # why the scaled prefix could not be set up, if it could not
        if want("1") or want("2"):
            try:
                SCALED.start()
            except Exception as e:
                scaled = "the %d-DPI prefix could not be set up: %s" % (SCALED_DPI, e)
                log(scaled)
        if want("1"):
            log("cold start")
            if scaled:
                invalid("1", "cold start", scaled)
            else:
                guarded("1", "cold start", start_figure)
        if want("2"):
            log("painting")
            if scaled:
                invalid("2", "paint", scaled)
            else:
                guarded("2", "paint", paint_figure)
        if want("5") or want("7"):
            guarded("5", "title fetch", fetch_figure, port)
        if want("6"):
            guarded("6", "cache clean", clean_figure)
        if want("7"):
            guarded("7", "responsiveness", timer_figure, port)
        if want("9"):
            guarded("9", "drag", drag_figure)
    finally:
        SCALED.stop()
        run([os.path.join(ROOT, "scripts", "wine", "harness.sh"), "stop", HARNESS], check=False)
    rows.sort(key=lambda r: int(r["figure"]))
    print_table()
    bad = [r for r in rows if r["met"] == "INVALID"]
    if bad:
        print("INVALID rows: %d (make bench fails)" % len(bad))
        sys.exit(1)


if __name__ == "__main__":
    main()
