from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)

# One row per display scale, each a ctest case of its own, each on a desktop of its own: a copy of
# the suite's prefix at that LogPixels with its own wineserver and a 1920 x 1080 Xvfb.
ROWS = ("dpi96", "dpi120", "dpi144", "dpi192")
DESKTOP = "own"
SCREEN = (1920, 1080)
# The button whose pixels are compared with the skin package's picture for the scale.
BUTTON = ("btn_gwsy", "btn_gw_nor.png")


def s13_display_scale(ctx):
    """Display scale: login window, pane and a button at LogPixels 96, 120, 144, 192 (1920 x 1080).

    The login window's size, the pane's place and "btn_gwsy"'s pixels at each; at 192 the window
    does not fit the screen and takes the fit scale."""
    def row(label):
        dpi = int(label[len("dpi"):])
        checks = Checks(label)
        with ctx.desktop(dpi, SCREEN[0], SCREEN[1], label) as c:
            check_login_at_scale(c, dpi, checks, button=BUTTON)
        checks.done()
    ctx.each_row(row)
