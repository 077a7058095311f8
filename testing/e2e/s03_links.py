from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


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
