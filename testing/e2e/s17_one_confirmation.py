from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


STATE_SYSTEM_UNAVAILABLE = 0x1
STATE_SYSTEM_INVISIBLE = 0x8000
STATE_SYSTEM_FOCUSABLE = 0x100000
S_OK = 0
DISP_E_MEMBERNOTFOUND = 0x80020003
WM_CANCELMODE = 0x001F
PRESSES = 6


def shown(lau, cls):
    return [w for w in lau.windows() if w["class"] == cls and w["visible"]]


def check_refused(ctx, hwnd, child, what):
    """A screen reader's press of the child is refused: accDoDefaultAction answers an error."""
    r = ctx.probe.one("acctry", hwnd, child)
    check(r["hr"] == DISP_E_MEMBERNOTFOUND, "%s: accDoDefaultAction answers DISP_E_MEMBERNOTFOUND" % what,
          hex(r["hr"]), hex(DISP_E_MEMBERNOTFOUND))
    return r


def check_children(kids, bit, what):
    """Every button child carries the state bit, none is focusable, none offers a default action."""
    for c in kids:
        if c["role"] != 0x2B:  # ROLE_SYSTEM_PUSHBUTTON
            continue
        check(c["state"] & bit, "%s: %r is marked 0x%x" % (what, c["name"], bit), hex(c["state"]), hex(bit))
        check(not c["state"] & STATE_SYSTEM_FOCUSABLE, "%s: %r is not focusable" % (what, c["name"]),
              hex(c["state"]), "no 0x%x" % STATE_SYSTEM_FOCUSABLE)
        check(c["action"] == "", "%s: %r offers no default action" % (what, c["name"]), c["action"], "")


def s17_one_confirmation(ctx):
    """One confirmation at a time, from outside through oleacc: many presses of 关闭 give one box,
    three of 设置 one menu; the hidden login window's 关闭 does nothing."""
    ctx.server.reset("/game/e2e/17/")
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    ctx.enter_game(lau, "/game/e2e/17/play")
    g = ctx.wait_game(lau)
    kids = ctx.probe("acc", g["hwnd"])
    close = child_named(kids, "关闭", "game window")
    settings = child_named(kids, "设置", "game window")
    check(close["action"] == "按下", "关闭 offers its press while nothing is open", close["action"], "按下")
    login_close = child_named(ctx.probe("acc", lw["hwnd"]), "关闭", "login window")["child"]

    # Many presses of 关闭 as fast as a screen reader makes them, and two taskbar closes: one box.
    answers = [ctx.probe.one("acctry", g["hwnd"], close["child"])["hr"] for _ in range(PRESSES)]
    ctx.info("accDoDefaultAction on 关闭, %d times: %s" % (PRESSES, ", ".join(hex(a) for a in answers)))
    check(answers[0] == S_OK, "the first press is taken", hex(answers[0]), hex(S_OK))
    check(all(a in (S_OK, DISP_E_MEMBERNOTFOUND) for a in answers), "each later press is taken before the box "
          "is up or refused once it is", [hex(a) for a in answers], "S_OK or DISP_E_MEMBERNOTFOUND")
    box = lau.painted_msgbox("the exit confirmation")
    for _ in range(2):
        ctx.probe("post", g["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    r = check_refused(ctx, g["hwnd"], close["child"], "关闭 while the confirmation is open")
    check(r["self_state"] & STATE_SYSTEM_UNAVAILABLE, "the game window is unavailable under its confirmation",
          hex(r["self_state"]), hex(STATE_SYSTEM_UNAVAILABLE))
    check_children(ctx.probe("acc", g["hwnd"]), STATE_SYSTEM_UNAVAILABLE, "game window under its confirmation")
    # The hidden login window, meanwhile: its children are invisible and its 关闭 does nothing.
    check_children(ctx.probe("acc", lw["hwnd"]), STATE_SYSTEM_INVISIBLE, "hidden login window")
    check_refused(ctx, lw["hwnd"], login_close, "the hidden login window's 关闭")
    ctx.caught_up(lau, g["hwnd"])
    ctx.caught_up(lau, lw["hwnd"])
    boxes = shown(lau, "#32770")
    ctx.shot("one-confirmation")
    check(len(boxes) == 1, "one confirmation after %d presses of 关闭 and two taskbar closes" % PRESSES,
          [b["hwnd"] for b in boxes], [box["hwnd"]])
    check(lau.alive(), "the launcher runs on", False, True)
    ctx.answer_exit(lau, IDNO, g["hwnd"], real_mouse=False)
    ctx.caught_up(lau, g["hwnd"])
    check(not shown(lau, "#32770"), "no box comes after No", shown(lau, "#32770"), [])
    g2 = lau.window(g["hwnd"])
    check(g2 and g2["visible"], "No leaves the game window", g2, "the game window, shown")

    # The hidden login window while the game runs: its 关闭 does nothing, nor its SC_CLOSE.
    check_refused(ctx, lw["hwnd"], login_close, "the hidden login window's 关闭 while the game runs")
    ctx.probe("post", lw["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    ctx.caught_up(lau, lw["hwnd"])
    check(lau.alive(), "the launcher runs on after the hidden login window's 关闭", False, True)
    check(not lau.login()["visible"], "the login window stays hidden", True, False)
    check(lau.window(g["hwnd"]), "the game window stays", None, "the game window")

    # Three presses of 设置: one menu.
    answers = [ctx.probe.one("acctry", g["hwnd"], settings["child"])["hr"] for _ in range(3)]
    ctx.info("accDoDefaultAction on 设置, 3 times: %s" % ", ".join(hex(a) for a in answers))
    menu = wait_for(lambda: popup_menu(lau), 5, "the settings menu")
    ctx.caught_up(lau, g["hwnd"])
    menus = shown(lau, "#32768")
    ctx.shot("one-menu")
    check(len(menus) == 1, "one menu after three presses of 设置", [m["hwnd"] for m in menus], [menu["hwnd"]])
    ctx.probe("post", menu["hwnd"], WM_CANCELMODE, 0, 0)
    wait_for(lambda: not shown(lau, "#32768"), 5, "the settings menu to go")
    ctx.caught_up(lau, g["hwnd"])
    check(not shown(lau, "#32768"), "no second menu follows the first", shown(lau, "#32768"), [])

    ctx.close_game(lau, g)
    ctx.close_login(lau)
