from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def strip_brightness(ctx, x, y, w, h):
    """The mean brightness (0 to 255) of a strip of the screen."""
    from PIL import Image
    path = os.path.join(ctx.env.work, "strip.png")
    subprocess.run(["/usr/bin/import", "-display", ctx.env.display, "-window", "root", "-crop",
                    "%dx%d+%d+%d" % (w, h, x, y), path], check=True)
    pic = Image.open(path).convert("L")
    data = list(pic.getdata())
    return sum(data) / len(data)


def s12_fullscreen(ctx):
    """F11 in the game page: the whole screen without the title bar; F11 again: maximised with it."""
    lau = ctx.start()
    lau.wait_ready()
    ctx.enter_game(lau, "/game/e2e/12/fullscreen")
    g = ctx.wait_game(lau)
    r = g["rect"]
    scr = ctx.screen()
    whole = [0, 0, scr["width"], scr["height"]]
    # The page takes the keys: the pointer clicks into it.
    ctx.click((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)
    # Between the title label and the link buttons the title bar shows only its dark texture.
    bar = (r[0] + 300, r[1] + 8, 200, 18)
    dark = strip_brightness(ctx, *bar)
    check(dark < 100, "the title bar is there before F11", "brightness %.0f" % dark, "below 100")
    ctx.key("F11")
    full = wait_for(lambda: (lambda x: x if x and x["visible"] and not x["zoomed"] and x["rect"] == whole
                             else None)(lau.game()), 5, "the game window over the whole screen %r" % (whole,))
    check(full["hwnd"] == g["hwnd"], "the same game window", full["hwnd"], g["hwnd"])
    light = wait_for(lambda: (lambda b: b if b > 150 else None)(strip_brightness(ctx, *bar)), 5,
                     "the browser where the title bar was")
    ctx.info("title bar strip: brightness %.0f windowed, %.0f fullscreen" % (dark, light))
    if scr["work"] == whole:
        ctx.wine_note("no taskbar: the work area is the whole screen, so fullscreen and maximised have the same "
                      "rectangle; fullscreen is told by the hidden title bar and the normal (not maximised) state")
    ctx.shot("fullscreen")
    ctx.key("F11")
    g = ctx.wait_game(lau)
    back = wait_for(lambda: (lambda b: b if b < 100 else None)(strip_brightness(ctx, *bar)), 5,
                    "the title bar back after F11 again")
    ctx.info("title bar strip after F11 again: brightness %.0f" % back)
    ctx.shot("maximised-again")
    ctx.close_game(lau, g)
    ctx.close_login(lau)
