from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def cache_folder(env):
    users = os.path.join(env.prefix, "drive_c", "users")
    for u in sorted(os.listdir(users)):
        p = os.path.join(users, u, "AppData", "Local", "Microsoft", "Windows", "INetCache")
        if u != "Public" and os.path.isdir(os.path.join(users, u, "AppData")):
            return p
    raise Failure("no user folder in the prefix")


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
