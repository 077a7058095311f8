"""The login window's background "bk.png" (996 x 681): a gold-framed night scene with a moonlit
castle and the game's crest, a dark console holding the row of link buttons and the web login
pane, and a fully transparent surround that gives the window its shape.

background(dpi) draws the set of that DPI: the same scene at 1.5 or 2 times the size (1494 x 1022
and 1992 x 1362, the 1x size times the scale rounded as the launcher rounds), every place and length
in 1x pixels times the scale, the same random numbers in the same order."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from common import (CREAM, FONT_CJK, FONT_SERIF_BOLD, GOLD, GOLD_DARK, GOLD_DEEP, GOLD_LIGHT, LAVENDER,
                    VIOLET_LIGHT, circle_mask, colorize, font, glow, mask_fill, mix, new_mask, over,
                    radial_field, radial_gradient, rng, rounded_mask, scaled, solid, star_points, text_mask,
                    vertical_gradient, with_alpha)

W, H = 996, 681
SS = 2  # drawn at twice the size, then reduced
U = SS  # canvas pixels per 1x pixel: SS times the scale of the set being drawn (set by background)

# Fixed places, in final pixels.
FRAME = (36, 66, 960, 606)          # outer edge of the gold frame
FRAME_RADIUS = 18
CONSOLE = (278, 114, 830, 506)      # dark console around the buttons and the pane
BUTTON_ROW = (298, 128, 818, 171)   # the four wide link buttons (inclusive pixels)
PANE = (290, 172, 806, 492)         # the web login pane: x, y, x + 516, y + 320 (exclusive)
MIN_BTN = (836, 136, 32)
CLOSE_BTN = (846, 103, 35)
CREST_CENTRE = (157, 64)

ADVICE = ["抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。",
          "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。"]


def s(v):
    return v * U


def sbox(b):
    return tuple(s(v) for v in b)


def ridge(r, x0, x1, base, amp, step, rough):
    """A mountain ridge as a list of points from x0 to x1 (supersampled pixels)."""
    pts = []
    y = base
    x = x0
    while x <= x1 + step:
        y += r.uniform(-rough, rough)
        y = min(max(y, base - amp), base + amp)
        pts.append((x, y))
        x += step
    return pts


def sky(w, h, r):
    img = vertical_gradient(w, h, [(0.0, (14, 8, 34)), (0.35, (36, 18, 72)), (0.62, (88, 40, 128)),
                                   (0.74, (120, 62, 150)), (0.86, (44, 20, 70)), (1.0, (14, 7, 24))])
    # nebula clouds
    neb = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    for cx, cy, rx, ry, col, a in ((s(640), s(120), s(360), s(90), (150, 60, 190), 80),
                                   (s(840), s(260), s(260), s(120), (70, 70, 190), 70),
                                   (s(200), s(380), s(300), s(120), (190, 80, 200), 70),
                                   (s(520), s(330), s(420), s(70), (230, 130, 210), 46)):
        m = new_mask(w, h)
        ImageDraw.Draw(m).ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=a)
        over(neb, mask_fill(m.filter(ImageFilter.GaussianBlur(s(40))), col))
    over(img, neb)
    # wisps
    wisp = new_mask(w, h)
    d = ImageDraw.Draw(wisp)
    for _ in range(26):
        cx, cy = r.uniform(s(40), s(960)), r.uniform(s(80), s(420))
        rx, ry = r.uniform(s(60), s(200)), r.uniform(s(6), s(18))
        d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=r.randint(20, 46))
    over(img, mask_fill(wisp.filter(ImageFilter.GaussianBlur(s(10))), (230, 200, 255)))
    # stars
    stars = new_mask(w, h)
    d = ImageDraw.Draw(stars)
    for _ in range(520):
        x, y = r.uniform(0, w), r.uniform(0, h * 0.62)
        rad = r.choice((0.6, 0.8, 1.0, 1.0, 1.3, 1.8)) * U * 0.6
        d.ellipse((x - rad, y - rad, x + rad, y + rad), fill=r.randint(80, 255))
    over(img, glow(stars, (255, 255, 255), 0.3 * U, 1.0))
    bright = new_mask(w, h)
    d = ImageDraw.Draw(bright)
    for _ in range(18):
        x, y = r.uniform(s(300), w), r.uniform(0, h * 0.45)
        L = r.uniform(s(4), s(9))
        if s(820) < x < s(900) and s(90) < y < s(185):
            continue  # keep the sky behind the round system buttons calm
        d.line([(x - L, y), (x + L, y)], fill=200, width=U)
        d.line([(x, y - L), (x, y + L)], fill=200, width=U)
        d.ellipse((x - U * 1.3, y - U * 1.3, x + U * 1.3, y + U * 1.3), fill=255)
    over(img, glow(bright, (220, 200, 255), U * 1.5, 1.2))
    over(img, mask_fill(bright, (255, 250, 255)))
    return img


def moon(img, cx, cy, rad):
    w, h = img.size
    over(img, mask_fill(radial_field(w, h, cx, cy, rad * 3.2).point(lambda v: max(0, 150 - v) * 255 // 150 // 2),
                        (220, 180, 255)))
    disc = circle_mask(w, h, cx, cy, rad)
    body = radial_gradient(w, h, cx - rad * 0.3, cy - rad * 0.3, rad * 1.6, rad * 1.6,
                           [(0.0, (255, 252, 255)), (0.55, (236, 226, 250)), (1.0, (180, 160, 220))])
    over(img, mask_fill(disc, body))
    craters = new_mask(w, h)
    d = ImageDraw.Draw(craters)
    for dx, dy, cr in ((0.25, -0.2, 0.22), (-0.35, 0.25, 0.16), (0.1, 0.45, 0.12), (-0.1, -0.45, 0.1),
                       (0.5, 0.2, 0.09)):
        x, y, rr = cx + dx * rad, cy + dy * rad, cr * rad
        d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=60)
    over(img, mask_fill(Image.composite(craters.filter(ImageFilter.GaussianBlur(U * 2)), new_mask(w, h), disc),
                        (150, 120, 200)))


def castle(d, x0, ground):
    """Silhouette of a castle on a crag; returns the windows' places."""
    windows = []
    towers = [  # x offset, width, height, roof height
        (0, 26, 120, 40), (30, 40, 170, 62), (76, 30, 128, 44), (112, 22, 200, 80), (140, 34, 150, 50),
        (180, 26, 110, 36)]
    d.rectangle((x0 - 4, ground - 90, x0 + 210, ground + 10), fill=255)
    for ox, tw, th, rh in towers:
        x = x0 + ox
        d.rectangle((x, ground - th, x + tw, ground), fill=255)
        d.polygon([(x - 4, ground - th), (x + tw / 2, ground - th - rh), (x + tw + 4, ground - th)], fill=255)
        for k in range(0, tw - 6, 8):
            d.rectangle((x + k, ground - th - 6, x + k + 4, ground - th), fill=255)
        windows.append((x + tw / 2, ground - th + 24))
        if th > 140:
            windows.append((x + tw / 2, ground - th + 60))
    d.rectangle((x0 - 10, ground - 60, x0 + 220, ground - 52), fill=255)
    return windows


def mountains(img, r, after_far=None):
    w, h = img.size
    layers = [
        (s(430), s(40), s(16), (74, 40, 118), 230),
        (s(470), s(34), s(12), (46, 24, 80), 245),
        (s(540), s(24), s(9), (24, 12, 44), 255),
    ]
    for i, (base, amp, rough, col, a) in enumerate(layers):
        pts = ridge(r, 0, w, base, amp, s(10), rough)
        m = new_mask(w, h)
        ImageDraw.Draw(m).polygon(pts + [(w, h), (0, h)], fill=a)
        shade = vertical_gradient(w, h, [(base / h - 0.04, mix(col, (200, 150, 230), 0.25)), (base / h + 0.08, col),
                                         (1.0, mix(col, (0, 0, 0), 0.5))])
        over(img, mask_fill(m, shade))
        # mist in front of the layer
        mist = vertical_gradient(w, h, [(base / h - 0.02, (200, 160, 240, 0)), (base / h + 0.05, (190, 150, 235, 60)),
                                        (base / h + 0.12, (190, 150, 235, 0))])
        over(img, mist)
        if i == 0 and after_far:
            after_far(img)


def far_spire(img):
    w, h = img.size
    m = new_mask(w, h)
    d = ImageDraw.Draw(m)
    x, ground = s(902), s(444)
    d.rectangle((x - s(7), ground - s(70), x + s(7), ground + s(60)), fill=255)
    d.polygon([(x - s(10), ground - s(70)), (x, ground - s(110)), (x + s(10), ground - s(70))], fill=255)
    d.rectangle((x - s(22), ground - s(34), x - s(10), ground + s(60)), fill=255)
    d.polygon([(x - s(40), ground + s(60)), (x - s(26), ground + s(4)), (x + s(14), ground), (x + s(30), ground + s(60))], fill=255)
    d.polygon([(x - s(25), ground - s(34)), (x - s(16), ground - s(56)), (x - s(7), ground - s(34))], fill=255)
    over(img, mask_fill(m, (56, 30, 94, 235)))
    lit = circle_mask(w, h, x, ground - s(52), U * 1.5)
    over(img, glow(lit, (255, 190, 110), U * 3, 1.3))
    over(img, mask_fill(lit, (255, 230, 170)))


def crag_and_castle(img, r):
    w, h = img.size
    m = new_mask(w, h)
    d = ImageDraw.Draw(m)
    ground = s(420)
    crag = [(s(20), h), (s(30), s(470)), (s(60), s(440)), (s(90), ground + s(4)), (s(250), ground + s(6)),
            (s(272), s(452)), (s(290), s(520)), (s(300), h)]
    d.polygon(crag, fill=255)
    x0 = 70
    windows = []
    for wx, wy in castle_shapes(d, x0, 420):
        windows.append((wx, wy))
    over(img, mask_fill(m, vertical_gradient(w, h, [(0.4, (30, 16, 52)), (1.0, (8, 4, 16))])))
    # rim light from the moon on the left edges
    rim = ImageChops.subtract(m, ImageChops.offset(m, U * 2, U * 1))
    over(img, mask_fill(rim.filter(ImageFilter.GaussianBlur(0.3 * U)), (200, 170, 240, 200)))
    lit = new_mask(w, h)
    d = ImageDraw.Draw(lit)
    for wx, wy in windows:
        d.rounded_rectangle((s(wx) - U * 2, s(wy) - U * 4, s(wx) + U * 2, s(wy) + U * 4), U * 2, fill=255)
    over(img, glow(lit, (255, 180, 80), U * 5, 1.6))
    over(img, mask_fill(lit, (255, 226, 150)))
    # a path of lanterns winding up to the gate
    lamps = new_mask(w, h)
    d = ImageDraw.Draw(lamps)
    for k in range(7):
        t = k / 6
        x = s(250 - 120 * t + 26 * math.sin(t * 7))
        y = s(590 - 160 * t)
        d.ellipse((x - U * 1.6, y - U * 1.6, x + U * 1.6, y + U * 1.6), fill=255)
    over(img, glow(lamps, (255, 170, 70), U * 4, 1.4))
    over(img, mask_fill(lamps, (255, 230, 170)))
    # mist over the foot of the crag
    fog = new_mask(w, h)
    d = ImageDraw.Draw(fog)
    for _ in range(14):
        cx, cy = r.uniform(s(20), s(420)), r.uniform(s(540), s(620))
        rx, ry = r.uniform(s(60), s(140)), r.uniform(s(10), s(24))
        d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=r.randint(40, 80))
    over(img, mask_fill(fog.filter(ImageFilter.GaussianBlur(s(12))), (190, 150, 240)))


def castle_shapes(d, x0, ground):
    # draw the castle in final-pixel units scaled up, return window places in final pixels
    towers = [(0, 20, 70, 26), (24, 28, 120, 44), (56, 22, 88, 30), (82, 16, 150, 58), (102, 26, 104, 36),
              (132, 20, 64, 24), (156, 14, 48, 20)]
    places = []
    d.rectangle((s(x0 - 4), s(ground - 52), s(x0 + 176), s(ground + 8)), fill=255)
    for ox, tw, th, rh in towers:
        x = x0 + ox
        d.rectangle((s(x), s(ground - th), s(x + tw), s(ground)), fill=255)
        d.polygon([(s(x - 3), s(ground - th)), (s(x + tw / 2), s(ground - th - rh)), (s(x + tw + 3), s(ground - th))],
                  fill=255)
        d.line([(s(x + tw / 2), s(ground - th - rh)), (s(x + tw / 2), s(ground - th - rh - 8))], fill=255, width=U)
        places.append((x + tw / 2, ground - th + 14))
        if th > 100:
            places.append((x + tw / 2, ground - th + 40))
    for k in range(0, 180, 7):
        d.rectangle((s(x0 + k), s(ground - 58), s(x0 + k + 4), s(ground - 52)), fill=255)
    return places


def crest(img):
    """The game's crest, breaking out above the frame: a gold-rimmed diamond with a star."""
    w, h = img.size
    cx, cy = s(CREST_CENTRE[0]), s(CREST_CENTRE[1])
    R = s(56)
    outer = new_mask(w, h)
    ImageDraw.Draw(outer).polygon([(cx, cy - R), (cx + R * 0.86, cy), (cx, cy + R), (cx - R * 0.86, cy)], fill=255)
    over(img, glow(outer, (0, 0, 0), s(8), 1.0))
    over(img, glow(outer, (200, 120, 255), s(16), 0.7))
    # wings of the crest
    wings = new_mask(w, h)
    d = ImageDraw.Draw(wings)
    for sign in (-1, 1):
        d.polygon([(cx + sign * R * 0.5, cy - R * 0.22), (cx + sign * R * 1.9, cy - R * 0.5),
                   (cx + sign * R * 1.55, cy - R * 0.18), (cx + sign * R * 1.75, cy - R * 0.05),
                   (cx + sign * R * 1.35, cy + R * 0.08), (cx + sign * R * 1.45, cy + R * 0.22),
                   (cx + sign * R * 0.5, cy + R * 0.22)], fill=255)
    over(img, glow(wings, (0, 0, 0), s(4), 0.9))
    over(img, mask_fill(wings, vertical_gradient(w, h, [((cy - R * 0.5) / h, GOLD_LIGHT), ((cy + R * 0.25) / h, GOLD_DEEP)])))
    gold = vertical_gradient(w, h, [((cy - R) / h, (255, 240, 190)), (cy / h, GOLD), ((cy + R) / h, GOLD_DEEP)])
    over(img, mask_fill(outer, gold))
    r2 = R * 0.84
    inner = new_mask(w, h)
    ImageDraw.Draw(inner).polygon([(cx, cy - r2), (cx + r2 * 0.86, cy), (cx, cy + r2), (cx - r2 * 0.86, cy)], fill=255)
    over(img, mask_fill(inner, radial_gradient(w, h, cx, cy - r2 * 0.3, r2, r2, [(0.0, (120, 70, 200)),
                                                                                   (1.0, (24, 10, 50))])))
    star = new_mask(w, h)
    ImageDraw.Draw(star).polygon(star_points(cx, cy, r2 * 0.62, r2 * 0.16, 4), fill=255)
    over(img, glow(star, (255, 210, 255), s(6), 1.4))
    over(img, mask_fill(star, (255, 250, 240)))


def wordmark(img):
    w, h = img.size
    cx = s(157)
    big = font(FONT_SERIF_BOLD, s(34))
    m = text_mask((w, h), (cx, s(148)), "QUORVANE", big, anchor="mm")
    over(img, glow(m, (0, 0, 0), s(4), 1.4))
    over(img, glow(m, (190, 110, 255), s(10), 0.8))
    gold = vertical_gradient(w, h, [(s(134) / h, (255, 246, 212)), (s(148) / h, GOLD_LIGHT), (s(150) / h, GOLD),
                                    (s(164) / h, GOLD_DARK)])
    over(img, mask_fill(m, gold))
    small = font(FONT_CJK, s(15))
    m2 = text_mask((w, h), (cx, s(180)), "暗  夜  纪  元", small, anchor="mm")
    over(img, glow(m2, (0, 0, 0), s(3), 1.2))
    over(img, mask_fill(m2, (222, 204, 250)))
    d = ImageDraw.Draw(img)
    for sign in (-1, 1):
        x1 = cx + sign * s(44)
        x2 = cx + sign * s(98)
        d.line([(x1, s(180)), (x2, s(180))], fill=with_alpha(GOLD, 200), width=U)
        d.polygon([(x2 + sign * s(5), s(180)), (x2, s(177)), (x2 - sign * s(5), s(180)), (x2, s(183))],
                  fill=with_alpha(GOLD_LIGHT, 255))


def frame_border(img, box, radius, width):
    """A bevelled gold frame along the rounded rectangle box (supersampled pixels)."""
    w, h = img.size
    x0, y0, x1, y1 = box
    outer = new_mask(w, h)
    ImageDraw.Draw(outer).rounded_rectangle(box, radius, fill=255)
    inner = new_mask(w, h)
    ImageDraw.Draw(inner).rounded_rectangle((x0 + width, y0 + width, x1 - width, y1 - width), max(1, radius - width),
                                            fill=255)
    ring = ImageChops.subtract(outer, inner)
    gold = vertical_gradient(w, h, [(y0 / h, (255, 236, 170)), ((y0 + y1) / 2 / h, GOLD), (y1 / h, GOLD_DEEP)])
    over(img, mask_fill(ring, gold))
    # dark line in the middle of the frame, to read as a double rim
    mid = new_mask(w, h)
    q = width * 0.42
    ImageDraw.Draw(mid).rounded_rectangle((x0 + q, y0 + q, x1 - q, y1 - q), radius - q, outline=255,
                                          width=max(1, int(width * 0.16)))
    over(img, mask_fill(mid, (60, 36, 10, 200)))
    hi = new_mask(w, h)
    ImageDraw.Draw(hi).rounded_rectangle(box, radius, outline=255, width=max(1, U))
    over(img, mask_fill(hi, (255, 250, 220, 120)))


def corner_ornament(img, cx, cy, sx, sy):
    """Filigree at a frame corner; sx, sy (+1 or -1) point into the frame."""
    w, h = img.size
    m = new_mask(w, h)
    d = ImageDraw.Draw(m)
    L = s(40)
    d.line([(cx, cy), (cx + sx * L, cy)], fill=255, width=U * 2)
    d.line([(cx, cy), (cx, cy + sy * L)], fill=255, width=U * 2)
    r = s(9)
    d.polygon([(cx + sx * r * 1.6, cy + sy * r * 1.6), (cx + sx * r * 2.6, cy + sy * r * 0.7),
               (cx + sx * r * 1.6, cy - sy * r * 0.2 + sy * r * 0.0), (cx + sx * r * 0.7, cy + sy * r * 2.6)], fill=0)
    d.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], fill=255)
    for k in (1, 2):
        d.ellipse((cx + sx * (L + s(4) * k) - U * 2, cy - U * 2, cx + sx * (L + s(4) * k) + U * 2, cy + U * 2), fill=255)
        d.ellipse((cx - U * 2, cy + sy * (L + s(4) * k) - U * 2, cx + U * 2, cy + sy * (L + s(4) * k) + U * 2), fill=255)
    over(img, glow(m, (0, 0, 0), U * 2, 1.0))
    over(img, mask_fill(m, vertical_gradient(w, h, [((cy - r) / h, GOLD_LIGHT), ((cy + r) / h, GOLD_DARK)])))
    gem = circle_mask(w, h, cx, cy, r * 0.45)
    over(img, mask_fill(gem, (190, 120, 255)))


def console(img):
    w, h = img.size
    box = sbox(CONSOLE)
    m = new_mask(w, h)
    ImageDraw.Draw(m).rounded_rectangle(box, s(10), fill=255)
    over(img, glow(m, (0, 0, 0), s(10), 1.2))
    over(img, glow(m, (150, 80, 230), s(18), 0.45))
    body = vertical_gradient(w, h, [(box[1] / h, (30, 16, 54)), (box[3] / h, (12, 6, 24))])
    over(img, mask_fill(m, body.point(lambda v: v)))
    frame_border(img, box, s(10), s(4))
    # button rail behind the row of link buttons
    bx0, by0, bx1, by1 = BUTTON_ROW
    rail = sbox((bx0 - 4, by0 - 4, bx1 + 5, by1 + 1))
    d = ImageDraw.Draw(img)
    d.rectangle(rail, fill=(10, 5, 20, 255))
    d.rectangle((rail[0], rail[1], rail[2], rail[1] + U - 1), fill=with_alpha(GOLD_DARK, 255))
    # the pane's place: a dark panel exactly under the pane, in a thin gold bezel
    px0, py0, px1, py1 = PANE
    d.rectangle(sbox((px0 - 4, py0, px1 + 3, py1 + 3)), fill=(10, 5, 20, 255))
    d.rectangle(sbox((px0 - 3, py0, px1 + 2, py1 + 2)), outline=with_alpha(GOLD_DARK, 255), width=U)
    d.rectangle(sbox((px0 - 2, py0, px1 + 1, py1 + 1)), outline=(36, 20, 62, 255), width=U)
    d.rectangle(sbox((px0, py0, px1 - 1, py1 - 1)), fill=(8, 4, 16, 255))
    # faint emblem in the panel, seen while the page loads
    ccx, ccy = s((px0 + px1) / 2), s((py0 + py1) / 2)
    emb = new_mask(w, h)
    ImageDraw.Draw(emb).polygon(star_points(ccx, ccy, s(60), s(14), 4), fill=255)
    ImageDraw.Draw(emb).ellipse((ccx - s(86), ccy - s(86), ccx + s(86), ccy + s(86)), outline=255, width=U * 2)
    over(img, mask_fill(emb, (60, 36, 100, 60)))
    for cxx, cyy, sx, sy in ((box[0], box[1], 1, 1), (box[2], box[1], -1, 1), (box[0], box[3], 1, -1),
                             (box[2], box[3], -1, -1)):
        pass


def advice(img):
    w, h = img.size
    cx = s((CONSOLE[0] + CONSOLE[2]) / 2)
    d = ImageDraw.Draw(img)
    head = font(FONT_CJK, s(12))
    m = text_mask((w, h), (cx, s(523)), "健康游戏忠告", head, anchor="mm")
    over(img, glow(m, (0, 0, 0), U * 1.5, 1.2))
    over(img, mask_fill(m, with_alpha(GOLD, 235)))
    for sign in (-1, 1):
        x1, x2 = cx + sign * s(46), cx + sign * s(210)
        d.line([(x1, s(523)), (x2, s(523))], fill=with_alpha(GOLD_DARK, 170), width=U)
        d.polygon([(x2 + sign * s(4), s(523)), (x2, s(520)), (x2 - sign * s(4), s(523)), (x2, s(526))],
                  fill=with_alpha(GOLD, 220))
    fnt = font(FONT_CJK, s(12))
    for i, line in enumerate(ADVICE):
        m = text_mask((w, h), (cx, s(545 + i * 19)), line, fnt, anchor="mm")
        over(img, glow(m, (0, 0, 0), U * 1.5, 1.2))
        over(img, mask_fill(m, (204, 188, 232)))
    small = font(FONT_CJK, s(10))
    m = text_mask((w, h), (cx, s(588)), "Copyright \u00a9 Quorvane. All Rights Reserved.", small, anchor="mm")
    over(img, glow(m, (0, 0, 0), U, 1.0))
    over(img, mask_fill(m, (150, 130, 184)))


def badge_backings(img):
    """Drop shadows under the round system buttons."""
    w, h = img.size
    m = new_mask(w, h)
    d = ImageDraw.Draw(m)
    for x, y, size in (MIN_BTN, CLOSE_BTN):
        c = (s(x + size / 2), s(y + size / 2))
        r = s(size / 2 + 1)
        d.ellipse((c[0] - r, c[1] - r + s(2), c[0] + r, c[1] + r + s(2)), fill=150)
    over(img, mask_fill(m.filter(ImageFilter.GaussianBlur(s(2.5))), (6, 2, 14)))


def background(dpi=96):
    global U
    U = SS * dpi // 96
    try:
        return _background(dpi)
    finally:
        U = SS


def _background(dpi):
    r = rng(20240101)
    out_size = (scaled(W, dpi), scaled(H, dpi))
    w, h = out_size[0] * SS, out_size[1] * SS
    scene = sky(w, h, r)
    moon(scene, s(130), s(300), s(46))
    mountains(scene, r, after_far=far_spire)
    crag_and_castle(scene, r)
    # vignette
    vig = radial_field(w, h, w / 2, h / 2, w * 0.62, h * 0.72)
    over(scene, mask_fill(vig.point(lambda v: max(0, v - 150) * 2), (0, 0, 0)))
    badge_backings(scene)
    console(scene)
    advice(scene)
    wordmark(scene)

    # clip the scene to the frame, then the frame, ornaments and crest on top
    frame_box = sbox(FRAME)
    shape = new_mask(w, h)
    ImageDraw.Draw(shape).rounded_rectangle(frame_box, s(FRAME_RADIUS), fill=255)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    over(img, glow(shape, (0, 0, 0), s(6), 0.8))
    clipped = scene.copy()
    clipped.putalpha(ImageChops.multiply(scene.getchannel("A"), shape))
    over(img, clipped)
    frame_border(img, frame_box, s(FRAME_RADIUS), s(6))
    fx0, fy0, fx1, fy1 = frame_box
    inset = s(3)
    for cx, cy, sx, sy in ((fx0 + inset, fy0 + inset, 1, 1), (fx1 - inset, fy0 + inset, -1, 1),
                           (fx0 + inset, fy1 - inset, 1, -1), (fx1 - inset, fy1 - inset, -1, -1)):
        corner_ornament(img, cx, cy, sx, sy)
    crest(img)
    return img.resize(out_size, Image.LANCZOS)
