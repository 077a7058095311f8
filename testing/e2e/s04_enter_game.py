from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


TITLE = "Quorvane 第七大陆"


def s04_enter_game(ctx):
    """Enter the game: 900 x 600 centred, then maximised; title from the page; the requests."""
    env = ctx.env
    target = "/game/e2e/04/play?server=7"
    ctx.server.reset("/game/e2e/04/")
    # The page answers slowly, so the game window is seen before its title arrives.
    ctx.server.script(target, body="<html><head><title>%s</title></head><body>game</body></html>" % TITLE,
                      headers=[["Content-Type", "text/html; charset=utf-8"]], delay_ms=1500)
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    ctx.shot("login")
    # The game layout at its own size and at the maximised one (the work area) is read before the
    # game starts: each dump runs a process under Wine, which can take longer than the page's delay.
    work = ctx.screen()["work"]
    gw, gh = ctx.env.layouts.game().size
    placed = ctx.env.layouts.game(work[2] - work[0], work[3] - work[1])
    cx = (work[0] + work[2]) // 2 - gw // 2
    cy = (work[1] + work[3]) // 2 - gh // 2
    sent = ctx.enter_game(lau, target)
    check(sent["sent"], "WM_ENTER_GAME returned", sent, "sent")
    states = sent["states"]
    ctx.info("game window states while entering: %s" % ", ".join(
        "%r%s%s@%dms" % (s["rect"], " visible" if s["visible"] else "", " maximised" if s["zoomed"] else "", s["ms"])
        for s in states))
    centred = [i for i, s in enumerate(states)
               if s["visible"] and not s["zoomed"] and s["rect"] == [cx, cy, cx + gw, cy + gh]]
    if centred:
        check(any(s["zoomed"] for s in states[centred[0]:]), "maximised after it was shown centred",
              states, "a maximised state after the centred one")
    g = ctx.wait_game(lau)
    if not centred:
        # The centred placement lasts only until the posted SC_MAXIMIZE is taken from the queue;
        # a busy machine can let the probe miss it. The restore button then shows the placement
        # the window had before it was maximised.
        ctx.info("the centred placement was not caught while entering; checked through the restore button")
        placed = ctx.env.layouts.game(g["rect"][2] - g["rect"][0], g["rect"][3] - g["rect"][1])
        x, y = placed.centre("btn_sys_restore")
        ctx.click(g["rect"][0] + x, g["rect"][1] + y)
        wait_for(lambda: (lambda x: x if x and not x["zoomed"] and x["rect"] == [cx, cy, cx + gw, cy + gh]
                          else None)(lau.game()), 5,
                 "the game window's placement before maximising: %d x %d, centred in the work area" % (gw, gh))
        x, y = ctx.env.layouts.game().centre("btn_sys_max")
        ctx.click(cx + x, cy + y)
        g = ctx.wait_game(lau)
    check(g["caption"] == GAME_CLASS, "the caption until the title arrives", g["caption"], GAME_CLASS)
    check(g["exstyle"] & WS_EX_LAYERED == 0 and not g["style"] & WS_CAPTION, "the game window is frameless",
          hex(g["style"]), "no WS_CAPTION")
    lw, pw = lau.login(), lau.pane()
    check(not lw["visible"] and not pw["visible"], "the login window and the pane are hidden",
          (lw["visible"], pw["visible"]), (False, False))
    from PIL import Image

    lx, ly, lwidth, lheight = placed.rect("label_title")

    def yellow_in_label():
        path = os.path.join(env.work, "label.png")
        subprocess.run(["/usr/bin/import", "-display", env.display, "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (lwidth, lheight, g["rect"][0] + lx, g["rect"][1] + ly), path], check=True)
        pic = Image.open(path).convert("RGB")
        return sum(1 for p in pic.getdata() if p[0] > 170 and p[1] > 170 and p[2] < 90)
    before = yellow_in_label()
    ctx.shot("game-before-title")
    check(before == 0, "the title label is empty until the title arrives", "%d yellow pixels" % before, 0)
    g = wait_for(lambda: (lambda w: w if w and w["caption"] == TITLE else None)(lau.game()), 10,
                 "the page title as the game window's caption")
    after = wait_for(yellow_in_label, 5, "the title in the title label (yellow text)")
    ctx.info("title label: %d yellow pixels after the title arrived" % after)
    ctx.shot("game-with-title")
    reqs = ctx.server.log(target)
    expected = ("GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Http-connect\r\nReferer: 127.0.0.1\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\nConnection: Keep-Alive\r\n\r\n"
                % (target, env.host()))
    check(expected in reqs, "the title request with its exact header block", reqs, expected)
    browser = [q for q in reqs if "User-Agent: Mozilla/4.0" in q]
    check(len(browser) == 1, "the game browser's request for the game address", reqs, "one request by Mozilla/4.0")
    check(len(reqs) == 2, "two requests for the game address (title fetch and browser)", len(reqs), 2)
    check(not ctx.server.log("/game/e2e/04/play?server=7&"), "no other request", "", "")
    ctx.close_game(lau, g)
    ctx.shot("back-to-login")
    ctx.close_login(lau)
