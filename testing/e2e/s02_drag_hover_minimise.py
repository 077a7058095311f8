from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def check_hover(ctx, lau, desktop, label):
    """The hot picture of btn_gwsy shows while the pointer is on it, the normal one otherwise."""
    from PIL import Image
    r = lau.login()["rect"]
    expect_login, _ = login_expectation(ctx, desktop, r)
    bx, by, bw, bh = ctx.env.layouts.login().rect("btn_gwsy")
    nor = button_expectation(expect_login, "btn_gw_nor.png", bx, by)
    hot = button_expectation(expect_login, "btn_gw_hot.png", bx, by)
    box = (r[0] + bx, r[1] + by, r[0] + bx + bw, r[1] + by + bh)

    def looks(pic):
        def test():
            path = os.path.join(ctx.env.work, "hover.png")
            subprocess.run(["/usr/bin/import", "-display", ctx.env.display, "-window", "root", "-crop",
                            "%dx%d+%d+%d" % (box[2] - box[0], box[3] - box[1], box[0], box[1]), path], check=True)
            got = Image.open(path).convert("RGBA")
            dn, dh = region_diff(got, nor), region_diff(got, hot)
            return (dn, dh) if (dh < dn if pic == "hot" else dn < dh) else None
        return test
    ctx.move(r[0] + 150, r[1] + 400)
    dn, dh = wait_for(looks("normal"), 5, "the normal picture of btn_gwsy (%s)" % label)
    ctx.info("btn_gwsy %s, pointer away: differs %.1f from normal, %.1f from hot" % (label, dn, dh))
    ctx.move(box[0] + bw // 2, box[1] + bh // 2)
    dn, dh = wait_for(looks("hot"), 5, "the hot picture of btn_gwsy under the pointer (%s)" % label)
    ctx.info("btn_gwsy %s, pointer on it: differs %.1f from normal, %.1f from hot" % (label, dn, dh))
    ctx.shot("hover-official-site-" + label)
    ctx.move(r[0] + 150, r[1] + 400)
    wait_for(looks("normal"), 5, "the normal picture again after the pointer left (%s)" % label)


def s02_drag_hover_minimise(ctx):
    """Hover a link button (hot picture), drag by the background (the pane follows), minimise."""
    from PIL import Image
    desktop = Image.open(ctx.shot("desktop")).convert("RGBA")
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    r0 = lw["rect"]
    ctx.shot("login")
    check_hover(ctx, lau, desktop, "at-start")

    dx, dy = -170, 90
    ctx.drag(r0[0] + 150, r0[1] + 400, dx, dy)

    def moved():
        w = lau.login()
        return w if w and w["rect"][:2] == [r0[0] + dx, r0[1] + dy] else None
    lw = wait_for(moved, 5, "the login window to move by (%d, %d)" % (dx, dy))
    px, py, pwidth, pheight = ctx.env.layouts.pane()
    pw = wait_for(lambda: (lambda p: p if p and p["visible"] and p["rect"][:2] == [lw["rect"][0] + px,
                                                                                   lw["rect"][1] + py] else None)(
        lau.pane()), 5, "the pane to follow")
    check(pw["rect"][2] - pw["rect"][0] == pwidth and pw["rect"][3] - pw["rect"][1] == pheight, "the pane's size",
          pw["rect"], "%d x %d" % (pwidth, pheight))
    ctx.shot("dragged")
    r = lw["rect"]
    check_hover(ctx, lau, desktop, "after-drag")

    # Minimise: a point of btn_sys_min.
    mx, my, _, _ = ctx.env.layouts.login().rect("btn_sys_min")
    ctx.click(r[0] + mx + 12, r[1] + my + 20)
    lw = wait_for(lambda: (lambda w: w if w and w["iconic"] else None)(lau.login()), 5,
                  "the login window to be minimised (IsIconic)")
    scr = ctx.screen()
    pw = lau.pane(lw)
    ctx.info("minimised: login %r, pane visible=%s at %r" % (lw["rect"], pw["visible"], pw["rect"]))
    check(not on_screen(pw, scr), "the pane disappears with its owner (hidden or off the screen)", pw["rect"],
          "not on the screen")
    ctx.wine_differs("a minimised unmanaged window is drawn as a small bar at the screen's foot", not on_screen(lw, scr),
                     "the minimised login window leaves the screen", lw["rect"], "not on the screen")
    ctx.shot("minimised")
    # No taskbar on the Xvfb: the restore a taskbar button would send comes from the probe.
    ctx.probe("post", lw["hwnd"], WM_SYSCOMMAND, SC_RESTORE, 0)
    # The restore takes a few steps: wait until the window is back at its place (the pane can
    # already stand beside the minimised bar before).
    try:
        wait_for(lambda: (lambda w: w and not w["iconic"] and w["rect"] == r)(lau.login()), 5,
                 "the login window restored")
    except Failure:
        pass
    lw, pw = lau.wait_ready()
    check(not lw["iconic"] and lw["rect"] == r, "restored at the same place", lw["rect"], r)
    ctx.shot("restored")
    ctx.close_login(lau)
