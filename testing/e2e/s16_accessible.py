from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


ROLE_SYSTEM_ALERT = 0x08
ROLE_SYSTEM_CLIENT = 0x0A
ROLE_SYSTEM_STATICTEXT = 0x29
ROLE_SYSTEM_PUSHBUTTON = 0x2B
EVENT_SYSTEM_ALERT = 0x0002
EVENT_OBJECT_FOCUS = 0x8005
WM_CACHE_CLEARED = 1126
BROWSER_CLASS = "Shell Embedding"  # the WebBrowser control's own window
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


def browser_window(ctx, lau, parent):
    """The browser control's own window among the children of a window of the launcher."""
    found = [w for w in ctx.probe("tree", lau.pid) if w["parent"] == parent and w["class"] == BROWSER_CLASS]
    check(len(found) == 1, "one browser window in window %d" % parent, found, "one of class %r" % BROWSER_CLASS)
    return found[0]["hwnd"]


def check_graft(ctx, hwnd, child, browser, what):
    """get_accChild of the child gives the browser window's own accessible object."""
    graft = ctx.probe.one("accchild", hwnd, child)
    ctx.info("%s: get_accChild(%d) %r" % (what, child, graft))
    check(graft.get("object") and graft.get("window") == browser,
          "%s: child %d leads to the browser window's accessible object" % (what, child),
          (graft.get("window"), graft.get("class")), (browser, BROWSER_CLASS))


def events_until(ctx, pick, timeout, what):
    """The WinEvents the probe's hook records, taken until pick(all so far) is true."""
    seen = []

    def got():
        seen.extend(ctx.probe("events"))
        return pick(seen)
    try:
        wait_for(got, timeout, what)
    except Failure:
        raise Failure("%s\n    events seen: %r" % (what, [(hex(e["event"]), e["class"], e["child"]) for e in seen]))
    return seen


def s16_accessible(ctx):
    """Another process reads the drawn windows through oleacc: names, roles, places, default actions, the pages
    grafted into the windows' trees, the focus after Enter on maximise and restore, the notice as an alert."""
    ctx.server.reset("/game/e2e/16/")
    target = "/game/e2e/16/play"
    ctx.server.script(target, body="<html><head><title>%s</title></head><body>game</body></html>" % TITLE,
                      headers=[["Content-Type", "text/html; charset=utf-8"]])
    lau = ctx.start()
    # Screen readers hear the launcher's events through a WinEvent hook of their own process.
    ctx.probe("hook", lau.pid)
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
    # The login page: a child in the pane's place that leads to the pane browser's own object.
    page = child_named(kids, "登录页面", "login window")
    check(page["role"] == ROLE_SYSTEM_CLIENT, "the login page is a client object", hex(page["role"]),
          hex(ROLE_SYSTEM_CLIENT))
    check(page["rect"] == pw["rect"], "the login page lies in the pane's place", page["rect"], pw["rect"])
    check_graft(ctx, lw["hwnd"], page["child"], browser_window(ctx, lau, pw["hwnd"]), "login window")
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
    # The game page: named by the title, its keys as description, grafted.
    pages = [c for c in kids if c["role"] == ROLE_SYSTEM_CLIENT]
    check(len(pages) == 1, "the game window has one page child", pages, "one client object")
    game_page = pages[0]
    check(game_page["name"] == TITLE, "the game page is named by the game's title", game_page["name"], TITLE)
    check("F11" in game_page["description"] and "F5" in game_page["description"],
          "the game page's description tells its keys", game_page["description"], "F5 … F11 …")
    check_graft(ctx, g["hwnd"], game_page["child"], browser_window(ctx, lau, g["hwnd"]), "game window")

    # Enter on the focused restore button restores the window and leaves the focus on maximise,
    # which took its place; Enter again maximises and the focus is back on restore, with the
    # focus event a screen reader follows.
    maximise = child_named(kids, "最大化", "game window")["child"]
    restore = child_named(kids, "还原", "game window")["child"]
    ctx.click(g["rect"][0] + 300, g["rect"][1] + 17)  # the title bar's empty middle: the window takes the keyboard
    wait_for(lambda: g["xwindow"] and ctx.x_focus() == g["xwindow"], 5, "the game window has the X input focus")
    check(ctx.probe.one("accselect", g["hwnd"], restore)["hr"] == 0, "accSelect gives restore the focus")
    ctx.probe("events")
    for key_what, zoomed, focused in (("restore", False, maximise), ("maximise", True, restore)):
        ctx.key("Return")
        wait_for(lambda: (lambda x: x and x["zoomed"] == zoomed)(lau.game()), 5,
                 "Enter on %s: the window %s" % (key_what, "maximised" if zoomed else "restored"))
        ctx.caught_up(lau, g["hwnd"])
        events_until(ctx, lambda seen: [e for e in seen if e["event"] == EVENT_OBJECT_FOCUS and e["hwnd"] == g["hwnd"]
                                        and e["child"] == focused], 5,
                     "Enter on %s: the focus event of child %d" % (key_what, focused))
        focus = ctx.probe.one("accfocus", g["hwnd"])
        check(focus.get("child") == focused, "Enter on %s: get_accFocus is child %d" % (key_what, focused),
              focus, focused)
    g = lau.game()

    # The cache cleaner's notice is an alert, heard by the hook of this other process.
    ctx.probe("post", g["hwnd"], WM_CACHE_CLEARED, 0, 0)
    seen = events_until(ctx, lambda seen: [e for e in seen if e["event"] == EVENT_SYSTEM_ALERT], 5,
                        "EVENT_SYSTEM_ALERT of the notice")
    alert = [e for e in seen if e["event"] == EVENT_SYSTEM_ALERT][0]
    check(alert["class"] == "TipWnd" and alert["child"] == 1, "the alert is the notice's text, child 1",
          (alert["class"], alert["child"]), ("TipWnd", 1))
    note = ctx.probe("acc", alert["hwnd"])
    check(note and note[0]["role"] == ROLE_SYSTEM_ALERT and note[0]["name"] == "IE缓存清理完毕",
          "the notice's text is an alert named IE缓存清理完毕", [(c["role"], c["name"]) for c in note],
          (ROLE_SYSTEM_ALERT, "IE缓存清理完毕"))

    kids = ctx.probe("acc", g["hwnd"])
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
