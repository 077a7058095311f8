from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)

# LogPixels 144 on two screens, each row a ctest case of its own on a desktop of its own (under
# Xvfb no taskbar: the work area is the whole screen). On 1920 x 1080 the login window fits at
# 1.5 (1494 x 1022); on 1600 x 1000 it does not (1022 > 1000) and takes the largest scale that
# fits, 141 DPI (1463 x 1000), drawing from the 1.5x pictures scaled down.
ROWS = ("screen1920", "screen1600")
DESKTOP = "own"
SCREENS = {"screen1920": (1920, 1080), "screen1600": (1600, 1000)}
DPI = 144
BUTTON = ("btn_gwsy", "btn_gw_nor.png")


def s14_display_fit(ctx):
    """Fit the screen: at LogPixels 144 the login window fits on 1920 x 1080 and on 1600 x 1000.

    On the smaller screen it takes the fit scale; its pane and a button are checked at that scale."""
    def row(label):
        width, height = SCREENS[label]
        checks = Checks(label)
        with ctx.desktop(DPI, width, height, label) as c:
            fit = check_login_at_scale(c, DPI, checks, button=BUTTON)
            c.info("%s: the login window's expected scale on %dx%d at %d DPI: %d DPI" % (label, width, height, DPI, fit))
        checks.done()
    ctx.each_row(row)
