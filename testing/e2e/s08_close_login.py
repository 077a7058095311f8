from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def focus_login(ctx, lau, lw):
    r = lw["rect"]
    ctx.click(r[0] + 150, r[1] + 400)
    wait_for(lambda: ctx.screen()["foreground"] == lw["hwnd"], 5, "the login window in the foreground")


def s08_close_login(ctx):
    """Closing the login window: the close button, Alt+F4, the system menu's close; exit code 0."""
    lau = ctx.start(tag="08-button")
    lw, _ = lau.wait_ready()
    r = lw["rect"]
    x, y = ctx.env.layouts.login().centre("btn_sys_close")
    ctx.click(r[0] + x, r[1] + y)
    rc = lau.wait_exit()
    check(rc == 0, "exit code after the close button", rc, 0)
    ctx.info("close button: exit code %d" % rc)

    lau = ctx.start(tag="08-altf4")
    lw, pw = lau.wait_ready()
    r = lw["rect"]
    # The pane, shown last, has the focus at first: Alt+F4 there does nothing (its layout has
    # no close button).
    # A click into the pane makes sure it is in front with the focus, whatever came first.
    if ctx.screen()["foreground"] != pw["hwnd"]:
        ctx.click(pw["rect"][0] + 258, pw["rect"][1] + 160)
    fg = wait_for(lambda: (lambda f: f if f == pw["hwnd"] else None)(ctx.screen()["foreground"]), 5,
                  "the pane in the foreground")
    check(fg == pw["hwnd"], "the pane in the foreground", fg, pw["hwnd"])
    ctx.move(r[0] + 400, r[1] + 300)
    ctx.key("alt+F4")
    # The key and whatever the launcher did in answer to it (a close it posted itself) are handled.
    ctx.caught_up(lau, pw["hwnd"])
    check(lau.alive() and lau.login()["visible"] and lau.pane()["visible"],
          "Alt+F4 in the pane leaves the launcher and the pane as they were", lau.alive(), True)
    ctx.info("Alt+F4 with the focus in the pane: nothing happened")
    # A click on the background gives the login window the focus, as a player would.
    focus_login(ctx, lau, lw)
    ctx.key("alt+F4")
    rc = lau.wait_exit()
    check(rc == 0, "exit code after Alt+F4", rc, 0)
    ctx.info("Alt+F4: exit code %d" % rc)

    lau = ctx.start(tag="08-sysmenu")
    lw, _ = lau.wait_ready()
    focus_login(ctx, lau, lw)
    ctx.key("alt+space")
    menu = wait_for(lambda: popup_menu(lau), 3, "the window menu from Alt+Space")
    ctx.shot("system-menu")
    mr = menu["rect"]
    ctx.info("system menu at %r" % (mr,))
    # "&Close" by its mnemonic (Wine's system menu ends with "About Wine" below it).
    ctx.key("c")
    rc = lau.wait_exit()
    check(rc == 0, "exit code after the system menu's close", rc, 0)
    ctx.info("system menu close: exit code %d" % rc)
