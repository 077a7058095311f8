from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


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
    g = ctx.back_from_tray(lau, g)
    ctx.shot("back-from-tray")
    ctx.close_game(lau, g)
    ctx.close_login(lau)
