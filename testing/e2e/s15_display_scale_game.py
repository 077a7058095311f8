from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)

# The game window and its tip at a display scale, each row a ctest case of its own on a desktop of
# its own (1920 x 1080, no taskbar: the maximised game window covers the screen).
ROWS = ("dpi96", "dpi144")
DESKTOP = "own"
SCREEN = (1920, 1080)
WM_NCHITTEST = 0x0084
HTCLIENT, HTCAPTION = 1, 2
# The caption band goes down this far below its expected height in the scan, to see where it ends.
SCAN_BELOW = 20


def layout_caption_bottom(layout):
    """The bottom edge of a layout's caption band (the Window element's caption="l,t,r,bottom")."""
    with open(os.path.join(SOURCE, "skin", layout), encoding="utf-8") as f:
        m = re.search(r'<Window\b[^>]*\bcaption="\d+,\d+,\d+,(\d+)"', f.read())
    check(m, "%s declares a caption band" % layout, None, 'caption="l,t,r,b"')
    return int(m.group(1))


def caption_height(c, g, x, limit):
    """The height of the game window's drag band at column x (window coordinates): the rows from
    the top down that answer WM_NCHITTEST with HTCAPTION, read with the probe."""
    r = g["rect"]
    height = 0
    for y in range(limit):
        sx, sy = r[0] + x, r[1] + y
        got = c.probe.one("send", g["hwnd"], WM_NCHITTEST, 0, (sy << 16) | sx)
        if got.get("result") != HTCAPTION:
            break
        height = y + 1
    return height


def s15_display_scale_game(ctx):
    """Display scale in the game: the title bar's height and the tip at LogPixels 96 and 144."""
    def row(label):
        dpi = int(label[len("dpi"):])
        checks = Checks(label)
        with ctx.desktop(dpi, SCREEN[0], SCREEN[1], label) as c:
            game_at_scale(c, dpi, label, checks)
        checks.done()
    ctx.each_row(row)


def game_at_scale(c, dpi, label, checks):
    env = c.env
    lau, g, _ = start_game_on_desktop(c, dpi, "/game/e2e/15/%s" % label)
    c.shot("game")
    r = g["rect"]
    width, height = r[2] - r[0], r[3] - r[1]

    # The title bar: the drag band (the layout's caption, 34 at 1x) at the window's scale, read at
    # the middle of the title bar, where no button lies.
    caption_1x = layout_caption_bottom("GameWnd.xml")
    want = scale_length(caption_1x, dpi)
    got = caption_height(c, g, width // 2, want + SCAN_BELOW)
    c.info("%s: the title bar's drag band is %d rows high (expected %d)" % (label, got, want))
    checks.check(got == want, "the game window's title bar height (its drag band) at %d DPI" % dpi, got, want)

    # The cache cleaner's tip: "设置" in the title bar, then "清理缓存". The button is looked for at
    # the scale the window's title bar shows it has, so that the tip is reached (and checked at
    # the row's scale) even where the title bar's own check failed.
    shown_dpi = (got * 96 + caption_1x // 2) // caption_1x if got else 96
    placed = env.layouts.game(width * 96 // shown_dpi, height * 96 // shown_dpi)
    bx, by, bw, bh = scale_rect(*placed.rect("option_set"), shown_dpi)
    c.click(r[0] + bx + bw // 2, r[1] + by + bh // 2)
    menu = wait_for(lambda: popup_menu(lau), 5, "the settings menu")
    mr = menu["rect"]
    c.shot("settings-menu")
    c.click((mr[0] + mr[2]) / 2, mr[1] + (mr[3] - mr[1]) * 3 / 4)
    tip = wait_for(lambda: [x for x in lau.windows() if x["class"] == "TipWnd" and x["visible"]], 10,
                   "the tip window")[0]
    tw1, th1 = env.layouts.get("TipWnd.xml").size
    want_size = [scale_length(tw1, dpi), scale_length(th1, dpi)]

    def centred(t):
        tr = t["rect"]
        # Centres within half a pixel: twice the centre differs by at most one.
        return (abs((tr[0] + tr[2]) - (r[0] + r[2])) <= 1 and abs((tr[1] + tr[3]) - (r[1] + r[3])) <= 1)
    # The tip is created visible at the default place and centred right afterwards.
    seen = [tip]

    def settled():
        cur = lau.window(tip["hwnd"])
        if cur:
            seen[0] = cur
        return cur and centred(cur) and [cur["rect"][2] - cur["rect"][0], cur["rect"][3] - cur["rect"][1]] == want_size
    try:
        wait_for(settled, 3, "the tip at its place")
    except Failure:
        pass
    tip = seen[0]
    c.shot("tip")
    tr = tip["rect"]
    size = [tr[2] - tr[0], tr[3] - tr[1]]
    c.info("%s: tip at %r over the game window %r" % (label, tr, r))
    checks.check(size == want_size, "the tip's size at %d DPI" % dpi, size, want_size)
    checks.check(centred(tip), "the tip is centred over the game window (its rectangle)", tr,
                 "centred in %r" % (r,))
