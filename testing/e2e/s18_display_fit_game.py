from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)

# The game window on screens its scaled minimum size (mininfo="900,600") does not fit, each row a
# ctest case of its own on a desktop of its own (no taskbar: the work area is the whole screen).
# At 144 DPI on 1280 x 800 the minimum would be 1350 x 900, at 192 DPI on 1920 x 1080 1800 x 1200;
# the window takes the largest scale at which it fits instead (128 and 172), and maximised it
# covers the work area exactly, its close button on the screen.
ROWS = ("dpi144_1280x800", "dpi192_1920x1080")
DESKTOP = "own"
ROW_SCREENS = {"dpi144_1280x800": (144, 1280, 800), "dpi192_1920x1080": (192, 1920, 1080)}
CLOSE = ("btn_sys_close", "title/btn_close_nor.png")


def s18_display_fit_game(ctx):
    """The game window fits the screen at a display scale: 144 DPI on 1280 x 800, 192 on 1920 x 1080.

    Maximised it covers the work area, its close button drawn inside the screen; restored, its
    minimum size still lies inside the screen."""
    def row(label):
        dpi, width, height = ROW_SCREENS[label]
        checks = Checks(label)
        with ctx.desktop(dpi, width, height, label) as c:
            game_fits(c, dpi, label, checks)
        checks.done()
    ctx.each_row(row)


def close_button_rect(width, dpi):
    """The close button of a game window `width` pixels wide at `dpi`, in window coordinates: 29 x 28
    at 1x, 3 from the top, its right edge the window's (the title bar's buttons are anchored to the
    right edge: the edges are scaled from there, a half rounding up)."""
    left = (width * 96 - 29 * dpi + 48) // 96
    return left, scale_length(3, dpi), width - left, scale_length(31, dpi) - scale_length(3, dpi)


def game_fits(c, dpi, label, checks):
    scr = c.screen()
    work = scr["work"]
    work_size = (work[2] - work[0], work[3] - work[1])
    minimum = (900, 600)
    fit = fit_dpi(minimum, dpi, work_size)
    want_min = [scale_length(minimum[0], fit), scale_length(minimum[1], fit)]
    c.info("%s: work area %r, expected scale %d DPI, minimum size %r (at %d DPI it would be %r)"
           % (label, work, fit, want_min, dpi, [scale_length(minimum[0], dpi), scale_length(minimum[1], dpi)]))
    checks.check(fit < dpi, "the row's screen is one the minimum size does not fit at %d DPI" % dpi, fit, "< %d" % dpi)
    # Maximised over the work area exactly (wait_game), not larger.
    lau, g, _ = start_game_on_desktop(c, dpi, "/game/e2e/17/%s" % label)
    shot = c.shot("maximised")
    r = g["rect"]
    checks.check(r == work, "the maximised game window covers the work area exactly", r, work)
    inside = r[0] >= 0 and r[1] >= 0 and r[2] <= scr["width"] and r[3] <= scr["height"]
    checks.check(inside, "the maximised game window lies inside the screen", r, [0, 0, scr["width"], scr["height"]])

    # The close button's pixels, at the fit scale, inside the screen.
    place = close_button_rect(r[2] - r[0], fit)
    box = (r[0] + place[0], r[1] + place[1], r[0] + place[0] + place[2], r[1] + place[1] + place[3])
    checks.check(box[2] <= scr["width"] and box[3] <= scr["height"], "the close button lies inside the screen",
                 box, [0, 0, scr["width"], scr["height"]])
    check_button_pixels(c, g, fit, CLOSE, checks, shot, place=place)

    # Restored, it is its layout's size at the fit scale (its minimum), inside the screen.
    c.probe("post", g["hwnd"], WM_SYSCOMMAND, SC_RESTORE, 0)
    want_restored = lambda x: x and not x["zoomed"] and [x["rect"][2] - x["rect"][0], x["rect"][3] - x["rect"][1]] == want_min
    try:
        restored = wait_for(lambda: (lambda x: x if want_restored(x) else None)(lau.game()), 5,
                            "the game window restored at its minimum size")
    except Failure:
        restored = lau.game()
    c.shot("restored")
    rr = restored["rect"]
    size = [rr[2] - rr[0], rr[3] - rr[1]]
    checks.check(size == want_min, "the restored game window's size: its minimum at the fit scale", size, want_min)
    inside = rr[0] >= work[0] and rr[1] >= work[1] and rr[2] <= work[2] and rr[3] <= work[3]
    checks.check(inside, "the restored game window lies inside the work area", rr, work)
