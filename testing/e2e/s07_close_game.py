from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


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
