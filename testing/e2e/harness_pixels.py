"""Pixels and screenshots for the end-to-end harness: what a window at a display scale should
measure (worked out from the 1x layouts), the skin package's pictures and the set a scale draws
from, an area filter and a comparison of the screen with a picture, the login window checked at
a scale, and the login window's and its buttons' pictures over the desktop.
"""
import os
import time

from harness_checks import Failure, check, wait_for
from harness_launcher import SOURCE, WS_EX_LAYERED


# ---------------------------------------------------------------- display scale
# What a window at a display scale should look like, worked out here from the 1x layouts: a
# length at `dpi` is round(length x dpi / 96), to the nearest pixel with a half going up; a
# rectangle is scaled edge by edge (its size is the difference of its scaled edges), a window's
# or a picture's size side by side.

def scale_length(v, dpi):
    return (v * dpi + 48) // 96


def scale_rect(x, y, w, h, dpi):
    """x, y, width, height of a 1x rectangle placed at `dpi`, edge by edge."""
    left, top = scale_length(x, dpi), scale_length(y, dpi)
    return left, top, scale_length(x + w, dpi) - left, scale_length(y + h, dpi) - top


def fit_dpi(size, dpi, work):
    """The scale a window of 1x `size` takes on a screen at `dpi` whose work area is `work`
    (width, height): the screen's DPI when its scaled size fits, else the largest whole DPI below
    at which both sides fit, never below 96 (nor below the screen's when that is lower)."""
    lowest = min(dpi, 96)
    d = dpi
    while d > lowest and (scale_length(size[0], d) > work[0] or scale_length(size[1], d) > work[1]):
        d -= 1
    return d


PICTURE_SETS = ((96, ""), (144, "@1.5x"), (192, "@2x"))


def skin_archive(env):
    """The skin package the test build's exe carries (BUILD/skin/skin.zip, its resource)."""
    import zipfile
    path = os.path.join(env.build, "skin", "skin.zip")
    check(os.path.exists(path), "the skin package is built", None, path)
    return zipfile.ZipFile(path)


def archive_picture(env, entry):
    """A picture of the skin package, RGBA."""
    import io
    from PIL import Image
    with skin_archive(env) as z:
        return Image.open(io.BytesIO(z.read(entry))).convert("RGBA")


def picture_variant(env, name, dpi, entries=None):
    """The picture of the skin package that a window at `dpi` draws `name` from: the smallest set
    at or above its scale that the package holds, else the largest one. Returns (entry, its DPI)."""
    if entries is None:
        with skin_archive(env) as z:
            entries = set(z.namelist())
    stem, ext = os.path.splitext(name)
    there = [(d, stem + suffix + ext) for d, suffix in PICTURE_SETS if stem + suffix + ext in entries]
    check(there, "the skin package holds %s" % name, sorted(entries)[:5], name)
    above = [t for t in there if t[0] >= dpi]
    d, entry = min(above) if above else max(there)
    return entry, d


def resample_area(pic, w, h):
    """`pic` (RGBA) at w x h through an area filter on premultiplied pixels: each pixel the mean
    of the source area it covers, partly covered source pixels by their share."""
    from PIL import Image
    sw, sh = pic.size
    if (sw, sh) == (w, h):
        return pic.copy()
    src = [(r * a, g * a, b * a, a) for r, g, b, a in pic.getdata()]

    def spans(n_src, n_dst):
        # Source pixels and their weights (in units of 1/n_dst of a source pixel) per target pixel.
        out = []
        for i in range(n_dst):
            lo, hi = i * n_src, (i + 1) * n_src
            taps = []
            for j in range(lo // n_dst, min(n_src, (hi + n_dst - 1) // n_dst)):
                wgt = min(hi, (j + 1) * n_dst) - max(lo, j * n_dst)
                if wgt > 0:
                    taps.append((j, wgt))
            out.append(taps)
        return out
    xs, ys = spans(sw, w), spans(sh, h)
    rows = []
    for y in range(sh):
        row = src[y * sw:(y + 1) * sw]
        rows.append([tuple(sum(row[j][c] * wgt for j, wgt in taps) for c in range(4)) for taps in xs])
    out = []
    for taps in ys:
        for x in range(w):
            acc = [sum(rows[j][x][c] * wgt for j, wgt in taps) for c in range(4)]
            area = sw * sh
            a = acc[3] / area
            if a <= 0:
                out.append((0, 0, 0, 0))
                continue
            out.append(tuple(min(255, int(acc[c] / area / a + 0.5)) for c in range(3)) + (min(255, int(a + 0.5)),))
    img = Image.new("RGBA", (w, h))
    img.putdata(out)
    return img


def compare_opaque(screen, expected):
    """Compares a screen area (RGB) with a picture (RGBA) where the picture is opaque: (opaque
    pixels, pixels off by more than 8 in a channel, the largest difference)."""
    opaque = off = worst = 0
    for got, want in zip(screen.convert("RGB").getdata(), expected.getdata()):
        if want[3] != 255:
            continue
        opaque += 1
        d = max(abs(got[i] - want[i]) for i in range(3))
        worst = max(worst, d)
        if d > 8:
            off += 1
    return opaque, off, worst


def check_login_at_scale(c, dpi, checks, button=None):
    """Starts the launcher on the desktop of context `c` (at `dpi`) and checks its login window
    against the 1x layouts at the scale it should take (its DPI's, or the fit scale when that
    does not fit the work area): the window's size, its place inside the work area (centred),
    the pane's place and size in it, and with `button` ((name, picture)) that button's pixels
    against the skin package's picture for that scale. Returns the expected scale."""
    env = c.env
    scr = c.screen()
    check(scr.get("dpi") == dpi, "the DPI Wine gives the row's prefix (LogPixels)", scr.get("dpi"), dpi)
    work = scr["work"]
    work_size = (work[2] - work[0], work[3] - work[1])
    login = env.layouts.login()
    fit = fit_dpi(login.size, dpi, work_size)
    want_size = [scale_length(login.size[0], fit), scale_length(login.size[1], fit)]
    px, py, pw1, ph1 = env.layouts.pane()
    want_pane = [scale_length(px, fit), scale_length(py, fit), scale_length(pw1, fit), scale_length(ph1, fit)]
    c.info("%s: work area %r, expected scale %d DPI: login window %r, pane %r"
           % (c.tag, work, fit, want_size, want_pane))
    lau = c.start()

    def shown():
        lw = lau.login()
        pw = lau.pane(lw) if lw else None
        if lw and pw and lw["visible"] and pw["visible"] and lw["exstyle"] & WS_EX_LAYERED:
            return lw, pw
        return None
    lw, pw = wait_for(shown, 20, "the login window (first paint) and its pane")

    def pane_place(lw, pw):
        r, p = lw["rect"], pw["rect"]
        return [p[0] - r[0], p[1] - r[1], p[2] - p[0], p[3] - p[1]]

    def placed():
        lw = lau.login()
        pw = lau.pane(lw) if lw else None
        if lw and pw and pane_place(lw, pw) == want_pane:
            return lw, pw
        return None
    # The pane takes its place right after the login window's first push; a pane that is not at
    # the expected place after that is checked where it is.
    try:
        lw, pw = wait_for(placed, 3, "the pane at its place")
    except Failure:
        lw, pw = lau.login(), lau.pane()
    shot = c.shot("login")
    r = lw["rect"]
    size = [r[2] - r[0], r[3] - r[1]]
    checks.check(size == want_size, "the login window's size at %d DPI (scale %d)" % (dpi, fit), size, want_size)
    inside = r[0] >= work[0] and r[1] >= work[1] and r[2] <= work[2] and r[3] <= work[3]
    checks.check(inside, "the login window lies inside the work area", r, "inside %r" % (work,))
    left = (work[0] + work[2]) // 2 - size[0] // 2
    top = max(work[1], (work[1] + work[3]) // 2 - size[1] // 2)
    checks.check(r[:2] == [left, top], "the login window is centred in the work area", r[:2], [left, top])
    checks.check(pane_place(lw, pw) == want_pane, "the pane's place and size in the login window (x, y, w, h)",
                 pane_place(lw, pw), want_pane)
    if button:
        check_button_pixels(c, lw, fit, button, checks, shot)
    return fit


def start_game_on_desktop(c, dpi, target):
    """Starts the launcher on the desktop of context `c` (at `dpi`, which Wine must report) and
    enters the game at `target`; returns the launcher, its game window maximised over the work
    area (Ctx.wait_game) and the screen (probe `screen`)."""
    scr = c.screen()
    check(scr.get("dpi") == dpi, "the DPI Wine gives the row's prefix (LogPixels)", scr.get("dpi"), dpi)
    c.server.reset(target)
    lau = c.start()
    wait_for(lambda: (lambda w: w and w["visible"])(lau.login()), 20, "the login window")
    c.enter_game(lau, target)
    return lau, c.wait_game(lau), scr


def check_button_pixels(c, lw, dpi, button, checks, shot, place=None):
    """The button's pixels on the screen against its picture from the set the scale draws from
    (picture_variant), scaled to the button's size at the scale where sizes differ; where that
    set is not the 1x one, they must also be nearer to it than to the 1x picture scaled up. `lw`
    is the window, `place` the button's x, y, width, height in it at the scale (default: the
    login layout's button scaled)."""
    from PIL import Image
    name, picture = button
    bx, by, bw, bh = place or scale_rect(*c.env.layouts.login().rect(name), dpi)
    entry, entry_dpi = picture_variant(c.env, picture, dpi)
    want = resample_area(archive_picture(c.env, entry), bw, bh)
    stretched = resample_area(archive_picture(c.env, picture), bw, bh) if entry != picture else None
    if entry_dpi < dpi:
        stem, ext = os.path.splitext(picture)
        needed = stem + min([sfx for d, sfx in PICTURE_SETS if d >= dpi] or [PICTURE_SETS[-1][1]]) + ext
        c.info("%s: the skin package has no set at or above %d DPI for %s: compared with %s (%d DPI) scaled "
               "to %dx%d; the check that the button is sharp needs %s in the package"
               % (c.tag, dpi, picture, entry, entry_dpi, bw, bh, needed))
    r = lw["rect"]
    box = (r[0] + bx, r[1] + by, r[0] + bx + bw, r[1] + by + bh)
    end = time.time() + 3
    while True:
        area = Image.open(shot).convert("RGB").crop(box)
        opaque, off, worst = compare_opaque(area, want)
        if off <= opaque // 100 or time.time() > end:
            break
        time.sleep(0.2)
        shot = c.shot("%s-again" % name)
    c.info("%s: %s at %r (%dx%d) against %s: %d opaque pixels, %d off by more than 8, largest difference %d"
           % (c.tag, name, (bx, by), bw, bh, entry, opaque, off, worst))
    checks.check(opaque > 100 and off <= opaque // 100,
                 "%s drawn from %s at %dx%d (pixels off by more than 8, of the opaque ones)" % (name, entry, bw, bh),
                 "%d of %d (largest difference %d)" % (off, opaque, worst), "at most 1%")
    if stretched is not None:
        _, off_stretched, _ = compare_opaque(area, stretched)
        c.info("%s: against %s scaled up instead: %d off" % (c.tag, picture, off_stretched))
        checks.check(off < off_stretched, "%s is drawn from %s, not from %s scaled up" % (name, entry, picture),
                     "%d pixels off against %s, %d against %s scaled up" % (off, entry, off_stretched, picture),
                     "fewer against %s" % entry)


# ---------------------------------------------------------------- pictures

def load_png(path):
    from PIL import Image
    return Image.open(path).convert("RGBA")


def login_expectation(ctx, desktop, rect):
    """The login window's picture as it should look over the desktop (without pane)."""
    bk = load_png(os.path.join(SOURCE, "skin", "bk.png"))
    base = desktop.crop((rect[0], rect[1], rect[2], rect[3])).convert("RGBA")
    from PIL import Image
    return Image.alpha_composite(base, bk), bk


def region_diff(a, b):
    """Mean absolute difference per channel of two same-sized RGB(A) pictures."""
    pa = a.convert("RGB").tobytes()
    pb = b.convert("RGB").tobytes()
    if len(pa) != len(pb) or not pa:
        return 999.0
    step = 3
    total = 0
    for i in range(0, len(pa), step * 7):
        total += abs(pa[i] - pb[i]) + abs(pa[i + 1] - pb[i + 1]) + abs(pa[i + 2] - pb[i + 2])
    return total / (len(range(0, len(pa), step * 7)) * 3)


def button_expectation(desktop_login, skin_file, x, y):
    """The login picture with a button picture drawn at (x, y) of the window."""
    from PIL import Image
    btn = load_png(os.path.join(SOURCE, "skin", skin_file))
    area = desktop_login.crop((x, y, x + btn.size[0], y + btn.size[1]))
    return Image.alpha_composite(area, btn)
