from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)

import socket

ROWS = ("login", "game", "retry_after", "close", "idle")

ROLE_SYSTEM_PUSHBUTTON = 0x2B
WM_POWERBROADCAST = 0x0218
PBT_APMRESUMEAUTOMATIC = 0x0012
NOTICE_CLASS = "QuorvaneNotice"
LOGIN_PAGE = "/client_login.php"


def free_port(digits=None):
    """A port nothing listens on now (with as many digits as asked)."""
    while True:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        if digits is None or len(str(port)) == digits:
            return port


class OwnServer(Server):
    """The loopback test server on a port of the scenario's own, started and stopped by it."""

    def __init__(self, ctx, port, tag):
        self.base = "http://127.0.0.1:%d" % port
        self.port = port
        self.err = open(os.path.join(ctx.env.work, "server-%s.log" % tag), "wb")
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(SOURCE, "testing", "testserver", "server.py"),
                                      "--port", str(port)], stdout=self.err, stderr=subprocess.STDOUT)

        def up():
            try:
                return self._req("GET", "/__ping") == b"pong"
            except Exception:
                return False
        wait_for(up, 10, "the scenario's own server on port %d" % port)

    def stop(self):
        self.proc.kill()
        self.proc.wait(5)
        self.err.close()

    def requests(self, prefix):
        """(method, target) of every request under the prefix, in order."""
        out = []
        for raw in self.log(prefix):
            words = raw.split("\r\n", 1)[0].split(" ")
            out.append((words[0], words[1] if len(words) > 1 else ""))
        return out


class HoldingServer:
    """Accepts every connection and holds it without ever answering."""

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.held = []
        self.heads = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            conn.settimeout(5)
            try:
                line = conn.recv(4096)
            except OSError:
                line = b""
            if line.startswith(b"HEAD "):
                self.heads += 1
            self.held.append(conn)

    def stop(self):
        self.sock.close()
        for c in self.held:
            c.close()


def launcher_on_port(ctx, port, tag):
    """A copy of the launcher whose four hosts name another port of the loopback (the same number
    of digits: the compiled-in text keeps its length)."""
    old = "127.0.0.1:%d" % ctx.env.port
    new = "127.0.0.1:%d" % port
    check(len(old) == len(new), "a port of as many digits", new, old)
    data = open(ctx.env.exe, "rb").read()
    wide = data.count(old.encode("utf-16-le"))
    check(wide > 0, "the launcher names its hosts", wide, "some")
    data = data.replace(old.encode("utf-16-le"), new.encode("utf-16-le")).replace(old.encode(), new.encode())
    folder = os.path.join(ctx.env.work, "recovery-%s" % tag)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Quorvane.exe")
    open(path, "wb").write(data)
    return path


def notices(lau, parent=None):
    """The launcher's visible notice windows (top-level, or children of `parent`)."""
    if parent is None:
        return [w for w in lau.windows() if w["class"] == NOTICE_CLASS and w["visible"]]
    found = []
    for t in lau.ctx.probe("tree", lau.pid):
        if t["class"] == NOTICE_CLASS and t["parent"] == parent:
            w = lau.window(t["hwnd"])
            if w and w["visible"]:
                found.append(w)
    return found


def expected_notice(ctx, width, height, tag):
    """The notice as skinview draws it from the skin at that size."""
    out = os.path.join(ctx.env.work, "notice-%s.png" % tag)
    subprocess.run([os.path.join(SOURCE, "scripts", "wine", "winerun"), ctx.env.skinview_exe,
                    os.path.join(SOURCE, "skin"), "NoticeWnd.xml", "-o", winpath(out), "--size",
                    "%dx%d" % (width, height)], check=True, stdin=subprocess.DEVNULL, capture_output=True,
                   timeout=120)
    return load_png(out)


def check_notice_seen(ctx, notice, tag):
    """The notice's pixels on the screen are the layout's, and oleacc names its push button 重试."""
    r = notice["rect"]
    want = expected_notice(ctx, r[2] - r[0], r[3] - r[1], tag)
    # skinview draws 重试 at rest: the pointer leaves the notice first (a scenario before may have
    # left it where 重试 now is, which then shows its hot picture), and the button takes a moment
    # to see it go.
    ctx.move(2, 2)
    end = time.time() + 3
    while True:
        shot = load_png(ctx.shot("notice-" + tag)).crop(tuple(r))
        diff = region_diff(shot, want)
        if diff < 2.0 or time.time() > end:
            break
        time.sleep(0.2)
    ctx.info("%s notice at %r: mean difference %.2f from skinview's drawing" % (tag, r, diff))
    check(diff < 2.0, "%s: the notice's pixels are the layout's" % tag, round(diff, 2), "< 2")
    kids = ctx.probe("acc", notice["hwnd"])
    buttons = [c for c in kids if c["name"] == "重试"]
    check(len(buttons) == 1 and buttons[0]["role"] == ROLE_SYSTEM_PUSHBUTTON,
          "%s: a push button named 重试 through oleacc" % tag,
          [(c["name"], hex(c["role"])) for c in kids], "重试 push button")
    return buttons[0]


def press(ctx, button):
    b = button["rect"]
    ctx.click((b[0] + b[2]) // 2, (b[1] + b[3]) // 2)


def wait_requests(server, prefix, method, count, timeout, what):
    return wait_for(lambda: (lambda rs: rs if len(rs) >= count else None)(
        [r for r in server.requests(prefix) if r[0] == method]), timeout, what, interval=0.05)


def login_recovery(ctx):
    """Nothing listens on the login page's port at start: the notice, the back-off, 重试."""
    port = free_port(len(str(ctx.env.port)))
    lau = ctx.start(launcher_on_port(ctx, port, "login"), "17-login")
    started = time.time()
    lw = wait_for(lau.login, 20, "the login window")
    notice = wait_for(lambda: (lambda n: n[0] if n else None)(notices(lau)), 10,
                      "the notice within 10 s of the start while nothing listens")
    ctx.info("notice after %.1f s" % (time.time() - started))
    lw = lau.login()
    offset = ctx.env.layouts.pane()
    check(notice["rect"][:2] == [lw["rect"][0] + offset[0], lw["rect"][1] + offset[1]],
          "the notice in the pane's place", notice["rect"], offset)
    pane = lau.pane(lw)
    check(pane and not pane["visible"], "the pane hidden meanwhile", pane and pane["visible"], False)
    button = check_notice_seen(ctx, notice, "login")
    threads = ctx.own_threads(lau)
    check(len(threads) == 2, "the check's thread beside the user-interface thread while offline", threads, "two")

    # The site still down, but seen: every request is taken and dropped unanswered.
    server = OwnServer(ctx, port, "17-login")
    try:
        server.script("/", prefix=True, close=True)
        seen = []
        end = time.time() + 30
        while time.time() < end:
            n = len(server.requests(""))
            while len(seen) < n:
                seen.append(time.time())
            time.sleep(0.05)
        reqs = server.requests("")
        ctx.info("while down, 30 s: %s at %s s" % (reqs, ["%.1f" % (t - started) for t in seen]))
        check(all(r == ("HEAD", LOGIN_PAGE) for r in reqs), "only the launcher's HEAD checks of the login page",
              reqs, "HEAD %s" % LOGIN_PAGE)
        check(1 <= len(reqs) <= 5, "a handful of checks in 30 s, no storm", len(reqs), "1 to 5")
        gaps = [b - a for a, b in zip(seen, seen[1:])]
        check(all(b >= 1.6 * a for a, b in zip(gaps, gaps[1:])), "the checks back off: each wait about twice the last",
              ["%.1f" % g for g in gaps], "growing")
        ua = [raw for raw in server.log("") if "Quorvane-ReachabilityCheck" not in raw]
        check(not ua, "the checks carry the launcher's own user agent", ua[:1], "Quorvane-ReachabilityCheck")

        # Right after a check, the site comes back; 重试 checks at once.
        n = len(reqs)
        wait_for(lambda: len(server.requests("")) > n, 35, "the next check")
        server.reset("/")
        pressed = time.time()
        press(ctx, button)
        wait_requests(server, LOGIN_PAGE, "GET", 1, 5, "the login page requested again after 重试")
        took = time.time() - pressed
        ctx.info("login page requested %.2f s after 重试" % took)
        check(took <= 1.0, "the login page requested within 1 s of 重试", round(took, 2), "<= 1 s")
        wait_for(lambda: not notices(lau) and lau.pane() and lau.pane()["visible"], 5,
                 "the notice gone and the pane back")
        before = server.requests("")
        time.sleep(10)
        after = server.requests("")
        ctx.info("requests after the recovery: %s" % after[len(before) - 1:])
        check(len([r for r in after if r == ("GET", LOGIN_PAGE)]) == 1, "no further login-page request for 10 s",
              after, "one GET")
        check(after == before, "nothing more at all for 10 s", after[len(before):], [])
        check(not notices(lau), "the notice stays gone", len(notices(lau)), 0)
        check(ctx.own_threads(lau) < threads, "the check's thread has ended", ctx.own_threads(lau), "one of %r" % threads)
        ctx.shot("login-recovered")
    finally:
        server.stop()


def game_recovery(ctx):
    """The game window: the same for a game page whose navigation failed."""
    lau = ctx.start(tag="17-game")
    lau.wait_ready()
    # A game page whose navigation fails: nothing listens on its port.
    port = free_port()
    target = "/game/e2e/17/play"
    lw = lau.login()
    ctx.probe.one("enter", lw["hwnd"], "http://127.0.0.1:%d%s" % (port, target), 10000, timeout=20)
    g = ctx.wait_game(lau)
    notice = wait_for(lambda: (lambda n: n[0] if n else None)(notices(lau, g["hwnd"])), 10,
                      "the notice over the game window's browser within 10 s")
    check_notice_seen(ctx, notice, "game")
    server = OwnServer(ctx, port, "17-game")
    try:
        # Still down (every request dropped): back from sleep, the launcher checks at once.
        server.script("/", prefix=True, close=True)
        # The third check seen: the next one waits 4 s or more.
        n = len(wait_requests(server, target, "HEAD", 3, 20, "three checks of the game page"))
        resumed = time.time()
        ctx.probe("post", g["hwnd"], WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0)
        wait_requests(server, target, "HEAD", n + 1, 5, "a check at once on resume from sleep")
        took = time.time() - resumed
        ctx.info("checked %.2f s after the resume" % took)
        check(took <= 1.0, "a check within 1 s of the resume", round(took, 2), "<= 1 s")
        server.reset("/")
        came = time.time()
        wait_requests(server, target, "GET", 1, 20, "the game page requested again within the next check's time")
        ctx.info("game page requested %.1f s after its server came" % (time.time() - came))
        wait_for(lambda: not notices(lau, g["hwnd"]), 5, "the notice gone from the game window")
        # The page was delivered: whatever happens to its site now, the game page is the player's.
        server.stop()
        time.sleep(10)
        ctx.shot("game-recovered")
        check(not notices(lau, g["hwnd"]), "no notice over a delivered game page", len(notices(lau, g["hwnd"])), 0)
    finally:
        if server.proc.poll() is None:
            server.stop()


def retry_after(ctx):
    """A 503 with a short Retry-After: the page is requested again once it has passed."""
    lau = ctx.start(tag="17-retry")
    lau.wait_ready()
    target = "/game/e2e/17/busy"
    ctx.server.reset(target)
    ctx.server.script(target, status=503, headers=[["Retry-After", "3"]], body="busy")
    ctx.enter_game(lau, target)
    g = ctx.wait_game(lau)
    def after_check(rs):
        """The requests from the launcher's check on (the browser's own before it are Wine's)."""
        lines = [r.split("\r\n")[0] for r in rs]
        heads = [i for i, l in enumerate(lines) if l.startswith("HEAD ")]
        return lines[heads[0]:] if heads else []

    wait_for(lambda: after_check(ctx.server.log(target)), 10, "the launcher's check of the busy page")
    checked = time.time()
    ctx.server.script(target, body="<html><head><title>ok</title></head><body>ok</body></html>")
    wait_for(lambda: any(l.startswith("GET ") for l in after_check(ctx.server.log(target))), 10,
             "the busy page requested again after its Retry-After")
    waited = time.time() - checked
    ctx.info("requests: %s" % [r.split("\r\n")[0] for r in ctx.server.log(target)])
    ctx.info("requested again %.1f s after the check (Retry-After: 3)" % waited)
    check(waited >= 2.5, "not before the Retry-After has passed", round(waited, 1), ">= 2.5 s")
    check(waited <= 5.0, "soon after the Retry-After has passed", round(waited, 1), "<= 5 s")
    time.sleep(6)
    later = after_check(ctx.server.log(target))
    check(later == ["HEAD %s HTTP/1.1" % target, "GET %s HTTP/1.1" % target],
          "once per answer: one request after the check, nothing after the page was served", later,
          ["HEAD", "GET"])
    ctx.close_game(lau, g)


def close_while_checking(ctx):
    """Closing the login window while a check waits on a server that never answers."""
    # Today's close, for the comparison: the same launcher with its site answering.
    lau = ctx.start(tag="17-close-today")
    lw, _ = lau.wait_ready()
    x, y = ctx.env.layouts.login().centre("btn_sys_close")
    clicked = time.time()
    ctx.click(lw["rect"][0] + x, lw["rect"][1] + y)
    rc = lau.wait_exit()
    today = time.time() - clicked
    check(rc == 0, "exit code of today's close", rc, 0)

    # Nothing listens at the start: the login page fails and the checks begin; then a server takes
    # the next check and never answers it.
    port = free_port(len(str(ctx.env.port)))
    lau = ctx.start(launcher_on_port(ctx, port, "close"), "17-close")
    wait_for(lambda: notices(lau), 10, "the notice")
    holding = HoldingServer(port)
    try:
        wait_for(lambda: holding.heads >= 1, 20, "a check waiting on the server that never answers")
        time.sleep(0.5)
        lw = wait_for(lau.login, 5, "the login window")
        clicked = time.time()
        ctx.click(lw["rect"][0] + x, lw["rect"][1] + y)
        rc = lau.wait_exit()
        took = time.time() - clicked
    finally:
        holding.stop()
    ctx.info("close: %.2f s today, %.2f s with a check waiting" % (today, took))
    check(rc == 0, "exit code 0 with a check waiting", rc, 0)
    check(took <= today + 1.0, "closing takes no longer than today's close", round(took, 2),
          "<= %.2f s" % (today + 1.0))


def cpu_and_switches(pid):
    """User and system ticks of the process (/proc/PID/stat fields 14 and 15), and of each of its
    threads the context switches (ctxt_switches of /proc/PID/task/*/status), its name and its own
    ticks (the same fields of /proc/PID/task/*/stat), by thread."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    threads = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            count, name = 0, ""
            for line in open("/proc/%d/task/%s/status" % (pid, task)):
                if line.startswith("Name:"):
                    name = line.split(None, 1)[1].strip()
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    count += int(line.split()[1])
            own = open("/proc/%d/task/%s/stat" % (pid, task)).read().rsplit(")", 1)[1].split()
            threads[task] = (count, name, int(own[11]) + int(own[12]))
        except FileNotFoundError:
            threads.pop(task, None)  # a thread that ended meanwhile
    return ticks, threads


def wininet_collector(pid):
    """Whether Wine's WinInet runs its connection collector thread in the process."""
    return any(n.startswith("wine_wininet_co") for _, n, _ in cpu_and_switches(pid)[1].values())


def idle_over(lau, seconds, wine_workers=True):
    """Ticks and context switches of the launcher's process over that many seconds; a thread that
    began or ended meanwhile counts as a wake-up. The pointer rests away from the launcher's
    windows: under Wine a window that tracks the mouse (TrackMouseEvent, for the buttons' hover)
    has it polled while the pointer is over it. Without wine_workers, the threads of Wine's own
    that a check leaves behind (its WinInet's thread-pool worker and connection collector, which
    wind down by themselves over the next seconds) are not counted."""
    lau.ctx.move(2, 2)
    time.sleep(0.5)
    pid = lau.proc.pid
    check("quorvane" in open("/proc/%d/cmdline" % pid, "rb").read().decode("latin-1").lower(),
          "the Linux process runs the launcher", pid, "Quorvane.exe")
    t0, s0 = cpu_and_switches(pid)
    time.sleep(seconds)
    t1, s1 = cpu_and_switches(pid)
    ticks = t1 - t0
    if not wine_workers:
        # Their processor time is left out with their wake-ups: the process's ticks would count
        # theirs (also of one that ended meanwhile), so the ticks are the other threads' own. A
        # thread of those that began or ended meanwhile counts as a wake-up below.
        names = {t: n for t, (_, n, _) in list(s0.items()) + list(s1.items())}
        workers = {t for t, n in names.items() if n.startswith(("wine_threadpool", "wine_wininet"))}
        lau.ctx.info("not counted: Wine's WinInet workers %r" % sorted(names[t] for t in workers))
        s0 = {t: v for t, v in s0.items() if t not in workers}
        s1 = {t: v for t, v in s1.items() if t not in workers}
        ticks = sum(v - s0.get(t, (0, "", 0))[2] for t, (_, _, v) in s1.items())
    switches = sum(n - s0.get(t, (0, "", 0))[0] for t, (n, _, _) in s1.items()) + len(set(s0) - set(s1))
    if switches or ticks:
        lau.ctx.info("threads before %r, after %r" % (s0, s1))
    return ticks, switches


def idle_cost(ctx):
    """Nothing to do: no CPU and no wake-up at the loaded login page; offline, only the checks."""
    lau = ctx.start(tag="17-idle")
    lau.wait_ready()
    wait_for(lambda: ctx.server.log("/client_login.php"), 10, "the login page requested")
    # Wine's WinInet keeps the browser's connection to the login page for a minute and wakes a
    # collector thread of its own every few seconds meanwhile; it ends when the connection goes.
    wait_for(lambda: not wininet_collector(lau.proc.pid), 120, "Wine's WinInet collector thread to end",
             interval=1)
    time.sleep(1)
    ticks, switches = idle_over(lau, 30)
    ctx.info("login page loaded, 30 s: %d ticks, %d context switches" % (ticks, switches))
    check((ticks, switches) == (0, 0), "no CPU and no wake-up in 30 s with the page loaded",
          (ticks, switches), (0, 0))
    check(len(ctx.own_threads(lau)) == 1, "no thread of the launcher's own beside the user-interface thread",
          ctx.own_threads(lau), "one")
    lau.stop()
    idle_offline(ctx)


def idle_offline(ctx):
    # Offline: between two back-off checks the launcher sleeps.
    port = free_port(len(str(ctx.env.port)))
    server = OwnServer(ctx, port, "17-idle")
    try:
        server.script("/", prefix=True, close=True)
        lau = ctx.start(launcher_on_port(ctx, port, "idle"), "17-idle-offline")
        heads = lambda: [r for r in server.requests("") if r[0] == "HEAD"]
        wait_for(lambda: len(heads()) >= 4, 20, "four checks (the next one 8 s later)")
        time.sleep(1)
        ticks, switches = idle_over(lau, 6, wine_workers=False)
        ctx.info("offline between two checks, 6 s: %d ticks, %d context switches" % (ticks, switches))
        check(len(heads()) == 4, "no check in between", server.requests(""), "four HEAD")
        check((ticks, switches) == (0, 0), "no CPU and no wake-up between two checks", (ticks, switches), (0, 0))
    finally:
        server.stop()


def s20_page_recovery(ctx):
    """A page that could not load: the notice, the back-off checks, the page loaded again once."""
    rows = {"login": login_recovery, "game": game_recovery, "retry_after": retry_after,
            "close": close_while_checking, "idle": idle_cost}
    ctx.each_row(lambda row: rows[row](ctx))
