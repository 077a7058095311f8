from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def s05_title_buttons(ctx):
    """Minimise, restore, maximise; hide to the tray (its icon survives a taskbar restart) and back."""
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
    tray_after_taskbar_restart(ctx, lau, g["hwnd"])
    g = ctx.back_from_tray(lau, g)
    ctx.shot("back-from-tray")
    # On screen the window has no icon, and a new taskbar gets none.
    ctx.probe("post", g["hwnd"], ctx.probe.one("msgid", "TaskbarCreated")["message"], 0, 0)
    ctx.caught_up(lau, g["hwnd"])
    check(not ctx.probe.one("tray", g["hwnd"], IDI_GAME)["shown"], "no icon for the window on screen", True, False)
    check(lau.game()["visible"], "the game window stays on screen", False, True)
    ctx.close_game(lau, g)
    ctx.close_login(lau)


def tray_after_taskbar_restart(ctx, lau, hwnd):
    """Explorer restarts while the game window is in the tray: the old taskbar takes the icon with
    it and the new one sends "TaskbarCreated" to every top-level window. The icon is added again
    and its menu opens; "退出" there asks, and No leaves the window in the tray."""
    def shown():
        return ctx.probe.one("tray", hwnd, IDI_GAME)["shown"]
    check(shown(), "the shell has the hidden window's icon", False, True)
    ctx.wine_note("no Explorer restarts on the Xvfb: the probe removes the icon as the ended taskbar takes it "
                  "away, and posts \"TaskbarCreated\" to the hidden game window as the new taskbar sends it")
    check(ctx.probe.one("traydrop", hwnd, IDI_GAME)["dropped"], "the probe removed the icon", False, True)
    check(not shown(), "the icon is gone with the old taskbar", True, False)
    taskbar_created = ctx.probe.one("msgid", "TaskbarCreated")["message"]
    check(taskbar_created >= 0xC000, "\"TaskbarCreated\" is a registered message", taskbar_created, ">= 0xC000")
    ctx.probe("post", hwnd, taskbar_created, 0, 0)
    ctx.caught_up(lau, hwnd)
    check(shown(), "the icon is added again", False, True)
    w = lau.window(hwnd)
    check(w and not w["visible"], "the game window stays in the tray", w and w["visible"], False)
    # Its menu, as scenario 07 opens it.
    ctx.move(1300, 800)
    ctx.wait_hide_settled(lau, hwnd)
    ctx.probe("post", hwnd, WM_TRAY_NOTIFY, IDI_GAME, WM_RBUTTONUP)
    menu = wait_for(lambda: popup_menu(lau), 5, "the tray menu of the icon added again")
    ctx.shot("tray-menu-after-taskbar-restart")
    mr = menu["rect"]
    ctx.click((mr[0] + mr[2]) / 2, (mr[1] + mr[3]) / 2)
    lau.painted_msgbox("the exit confirmation from the tray menu")
    ctx.answer_exit(lau, IDNO, hwnd)
    ctx.caught_up(lau, hwnd)
    w = lau.window(hwnd)
    check(w and not w["visible"], "No leaves the game window in the tray", w and w["visible"], False)
    check(shown(), "and its icon in place", False, True)
