from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


ROLE_SYSTEM_STATICTEXT = 0x29
ROLE_SYSTEM_PUSHBUTTON = 0x2B
TITLE = "Quorvane 可访问的大陆"

# The login window's buttons a screen reader must hear: layout name, accessible name.
LOGIN_BUTTONS = (
    ("btn_gwsy", "官网首页"),
    ("btn_zhcz", "账号充值"),
    ("btn_kfzx", "客服中心"),
    ("btn_wjlt", "玩家论坛"),
    ("btn_sys_min", "最小化"),
    ("btn_sys_close", "关闭"),
)


def screen_rect(window, layout, name):
    """The control's drawn rectangle on the screen: left, top, right, bottom."""
    x, y, w, h = layout.rect(name)
    r = window["rect"]
    return [r[0] + x, r[1] + y, r[0] + x + w, r[1] + y + h]


def s16_accessible(ctx):
    """Another process reads the drawn windows through oleacc: names, roles, places, default actions."""
    ctx.server.reset("/game/e2e/16/")
    target = "/game/e2e/16/play"
    ctx.server.script(target, body="<html><head><title>%s</title></head><body>game</body></html>" % TITLE,
                      headers=[["Content-Type", "text/html; charset=utf-8"]])
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    ctx.shot("login")
    layout = ctx.env.layouts.login()
    # The probe is a process of its own: every call below crosses to the launcher through oleacc's
    # marshalling, as a screen reader's calls do.
    kids = ctx.probe("acc", lw["hwnd"])
    ctx.info("login window children: %s" % ", ".join(
        "%d %r role 0x%x %r" % (c["child"], c["name"], c["role"], c["rect"]) for c in kids))
    check(kids, "the login window has accessible children", kids, "children")
    for control, name in LOGIN_BUTTONS:
        c = child_named(kids, name, "login window")
        check(c["role"] == ROLE_SYSTEM_PUSHBUTTON, "%s (%s) is a push button" % (name, control),
              hex(c["role"]), hex(ROLE_SYSTEM_PUSHBUTTON))
        want = screen_rect(lw, layout, control)
        check(c["rect"] == want, "%s (%s): accLocation is the drawn button's screen rectangle" % (name, control),
              c["rect"], want)
    # The default action of minimise minimises, as a click does.
    minimise = child_named(kids, "最小化", "login window")
    ctx.probe("accdo", lw["hwnd"], minimise["child"])
    lw = wait_for(lambda: (lambda w: w if w and w["iconic"] else None)(lau.login()), 5,
                  "the login window minimised by accDoDefaultAction on 最小化 (IsIconic)")
    ctx.shot("login-minimised")
    ctx.info("minimised through oleacc: login %r" % (lw["rect"],))
    ctx.probe("post", lw["hwnd"], WM_SYSCOMMAND, SC_RESTORE, 0)
    try:
        wait_for(lambda: (lambda w: w and not w["iconic"])(lau.login()), 5, "the login window restored")
    except Failure:
        pass
    lau.wait_ready()

    # The game window: the title label follows the fetched title; hiding to the tray.
    ctx.enter_game(lau, target)
    g = ctx.wait_game(lau)
    g = wait_for(lambda: (lambda w: w if w and w["caption"] == TITLE else None)(lau.game()), 10,
                 "the page title as the game window's caption")
    game_layout = ctx.env.layouts.game(g["rect"][2] - g["rect"][0], g["rect"][3] - g["rect"][1])
    title_place = screen_rect(g, game_layout, "label_title")

    def title_child():
        kids = ctx.probe("acc", g["hwnd"])
        found = [c for c in kids if c["role"] == ROLE_SYSTEM_STATICTEXT and c["rect"] == title_place]
        return (kids, found[0]) if found and found[0]["name"] == TITLE else None
    try:
        kids, title = wait_for(title_child, 5, "the title label's accessible name to be the fetched title")
    except Failure:
        kids = ctx.probe("acc", g["hwnd"])
        raise Failure("the title label (static text at %r) is named after the fetched title\n    actual:   %r\n"
                      "    expected: %r" % (title_place, [(c["name"], c["role"], c["rect"]) for c in kids], TITLE))
    ctx.info("game window children: %s" % ", ".join(
        "%d %r role 0x%x %r" % (c["child"], c["name"], c["role"], c["rect"]) for c in kids))
    ctx.shot("game-with-title")
    hide = child_named(kids, "隐藏到托盘", "game window")
    check(hide["role"] == ROLE_SYSTEM_PUSHBUTTON, "隐藏到托盘 is a push button", hex(hide["role"]),
          hex(ROLE_SYSTEM_PUSHBUTTON))
    want = screen_rect(g, game_layout, "btn_hide")
    check(hide["rect"] == want, "隐藏到托盘: accLocation is the drawn button's screen rectangle", hide["rect"], want)
    ctx.probe("accdo", g["hwnd"], hide["child"])
    g = wait_for(lambda: (lambda x: x if x and not x["visible"] else None)(lau.game()), 5,
                 "the game window hidden to the tray by accDoDefaultAction on 隐藏到托盘")
    lw = lau.login()
    check(not lw["visible"], "the login window stays hidden", lw["visible"], False)
    ctx.shot("hidden-to-tray")
    g = ctx.back_from_tray(lau, g)
    ctx.close_game(lau, g)
    ctx.close_login(lau)
