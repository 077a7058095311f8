from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)

WM_ENTER_GAME = 2024
WM_DPICHANGED = 0x02E0
WM_GETDPISCALEDSIZE = 0x02E4
BOGUS = 0x10


def s19_posted_pointers(ctx):
    """Messages that carry pointers, posted from outside with bogus ones, are not acted on.

    WM_ENTER_GAME (wParam) to the login window, WM_DPICHANGED and WM_GETDPISCALEDSIZE (lParam) to
    the login window and the game window, posted by the probe with 0x10 (and to the login window
    sent from the probe as well): the launcher lives on, no game window opens, and neither window
    changes its place or size."""
    target = "/game/e2e/18/play"
    ctx.server.reset(target)
    lau = ctx.start()
    lw, pw = lau.wait_ready()

    def posted(hwnd, msg, wp, lp, what):
        ctx.probe("post", hwnd, msg, wp, lp)
        ctx.caught_up(lau, hwnd)  # the posted message has been taken from the queue
        check(lau.alive(), "the launcher lives on after %s" % what, "ended", "running")

    def sent(hwnd, msg, wp, lp, what):
        got = ctx.probe.one("send", hwnd, msg, wp, lp)
        check(got["sent"] and lau.alive(), "the launcher answers %s and lives on" % what, got, "sent, running")

    posted(lw["hwnd"], WM_ENTER_GAME, BOGUS, 0, "WM_ENTER_GAME posted with wParam 0x10")
    posted(lw["hwnd"], WM_ENTER_GAME, 0, BOGUS, "WM_ENTER_GAME posted with lParam 0x10")
    check(not lau.games(), "no game window after the posted WM_ENTER_GAME", lau.games(), [])
    posted(lw["hwnd"], WM_DPICHANGED, (144 << 16) | 144, BOGUS, "WM_DPICHANGED posted to the login window")
    posted(lw["hwnd"], WM_GETDPISCALEDSIZE, 144, BOGUS, "WM_GETDPISCALEDSIZE posted to the login window")
    # Sent from another process (the probe's thread): WM_ENTER_GAME is refused, the DPI messages
    # carry nothing the launcher can read.
    sent(lw["hwnd"], WM_ENTER_GAME, BOGUS, 0, "WM_ENTER_GAME sent from another process with wParam 0x10")
    sent(lw["hwnd"], WM_DPICHANGED, (144 << 16) | 144, BOGUS, "WM_DPICHANGED sent from another process")
    sent(lw["hwnd"], WM_GETDPISCALEDSIZE, 144, BOGUS, "WM_GETDPISCALEDSIZE sent from another process")
    check(not lau.games(), "no game window after the sent WM_ENTER_GAME", lau.games(), [])
    now = lau.login()
    check(now["rect"] == lw["rect"] and now["visible"], "the login window keeps its place and size, shown",
          (now["rect"], now["visible"]), (lw["rect"], True))
    ctx.shot("login-after")

    ctx.enter_game(lau, target)
    g = ctx.wait_game(lau)
    posted(g["hwnd"], WM_DPICHANGED, (192 << 16) | 192, BOGUS, "WM_DPICHANGED posted to the game window")
    posted(g["hwnd"], WM_GETDPISCALEDSIZE, 192, BOGUS, "WM_GETDPISCALEDSIZE posted to the game window")
    posted(lw["hwnd"], WM_ENTER_GAME, BOGUS, 0, "WM_ENTER_GAME posted while the game runs")
    games = lau.games()
    check(len(games) == 1, "still one game window", len(games), 1)
    now = lau.game()
    check(now["rect"] == g["rect"] and now["zoomed"], "the game window stays maximised over the work area",
          now["rect"], g["rect"])
    ctx.shot("game-after")
    ctx.close_game(lau, g)
    ctx.close_login(lau)
