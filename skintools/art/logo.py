"""The game's icon: a hooded sorceress with glowing eyes and a golden circlet, on a purple
ground. Drawn once at 512 x 512; the title-bar logo and the program icon are scaled from it."""
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from common import (GOLD, GOLD_DARK, GOLD_LIGHT, circle_mask, glow, mask_fill, new_mask, over,
                    radial_gradient, rng, rounded_mask, vertical_gradient, with_alpha)

MASTER = 512


def _poly_mask(pts, size=MASTER):
    m = new_mask(size, size)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    return m


def _ellipse_mask(box, size=MASTER):
    m = new_mask(size, size)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def _polyline_mask(pts, width, size=MASTER):
    m = new_mask(size, size)
    d = ImageDraw.Draw(m)
    d.line(pts, fill=255, width=width, joint="curve")
    for x, y in (pts[0], pts[-1]):
        d.ellipse((x - width / 2, y - width / 2, x + width / 2, y + width / 2), fill=255)
    return m


def portrait(zoom=1.0, corner_radius=0.22):
    """The icon square. zoom > 1 frames the face more closely, for the small sizes."""
    S = MASTER
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    # purple ground, brightest behind the head
    over(img, radial_gradient(S, S, 256, 170, 360, 360,
                              [(0.0, (236, 170, 255)), (0.22, (176, 92, 236)), (0.55, (96, 38, 168)),
                               (1.0, (40, 12, 84))]))
    r = rng(7)
    sparkle = new_mask(S, S)
    d = ImageDraw.Draw(sparkle)
    for _ in range(36):
        x, y = r.uniform(10, S - 10), r.uniform(10, S * 0.75)
        rad = r.uniform(1.5, 4.5)
        d.ellipse((x - rad, y - rad, x + rad, y + rad), fill=r.randint(90, 220))
    over(img, glow(sparkle, (255, 236, 255), 2, 1.0))

    # the hood, a dark pointed arch over the shoulders
    hood_pts = [(256, 22), (334, 66), (392, 146), (420, 246), (428, 344), (458, 430), (496, 512), (16, 512),
                (54, 430), (84, 344), (92, 246), (120, 146), (178, 66)]
    hood = _poly_mask(hood_pts).filter(ImageFilter.GaussianBlur(1.2))
    over(img, glow(hood, (20, 0, 40), 22, 1.0))
    cloak = radial_gradient(S, S, 190, 110, 420, 460, [(0.0, (84, 50, 150)), (0.35, (40, 22, 84)),
                                                       (1.0, (10, 5, 24))])
    over(img, mask_fill(hood, cloak))
    # rim light of the aura on the hood's upper edge
    rim = ImageChops.subtract(hood, ImageChops.offset(hood, 0, 10)).filter(ImageFilter.GaussianBlur(3))
    over(img, mask_fill(rim, (230, 170, 255, 170)))
    folds = new_mask(S, S)
    d = ImageDraw.Draw(folds)
    for x0, x1 in ((112, 60), (150, 120), (362, 392), (400, 452)):
        d.line([(x0, 300), (x1, 512)], fill=140, width=12)
    over(img, mask_fill(Image.composite(folds.filter(ImageFilter.GaussianBlur(7)), new_mask(S, S), hood),
                        (4, 2, 10)))

    # the opening of the hood, open at the bottom, with a gold hem
    open_pts = [(256, 92), (318, 124), (354, 196), (366, 290), (360, 400), (348, 512), (164, 512), (152, 400),
                (146, 290), (158, 196), (194, 124)]
    opening = _poly_mask(open_pts)
    over(img, mask_fill(opening, radial_gradient(S, S, 256, 260, 150, 260,
                                                 [(0.0, (34, 14, 60)), (1.0, (6, 2, 14))])))
    hem = _polyline_mask(open_pts[5:] + open_pts[:6], 14)
    over(img, glow(hem, (0, 0, 0), 6, 0.9))
    over(img, mask_fill(hem, vertical_gradient(S, S, [(0.15, GOLD_LIGHT), (0.55, GOLD), (1.0, GOLD_DARK)])))

    # long silver hair framing the face
    hair = _ellipse_mask((176, 120, 336, 330))
    for sign in (-1, 1):
        pts = [(256 + sign * 80, 220), (256 + sign * 40, 232), (256 + sign * 46, 340), (256 + sign * 58, 450),
               (256 + sign * 70, 512), (256 + sign * 104, 512), (256 + sign * 100, 420), (256 + sign * 96, 300)]
        hair.paste(255, mask=_poly_mask(pts))
    hair = Image.composite(hair, new_mask(S, S), opening).filter(ImageFilter.GaussianBlur(1))
    over(img, mask_fill(hair, vertical_gradient(S, S, [(0.2, (246, 238, 255)), (0.55, (200, 184, 236)),
                                                       (1.0, (120, 100, 176))])))
    strands = new_mask(S, S)
    d = ImageDraw.Draw(strands)
    for k in range(9):
        for sign in (-1, 1):
            x0 = 256 + sign * (60 + k * 4.5)
            d.line([(x0, 240 + k * 6), (x0 + sign * (6 + k * 1.5), 512)], fill=110, width=3)
    over(img, mask_fill(Image.composite(strands.filter(ImageFilter.GaussianBlur(1.2)), new_mask(S, S), hair),
                        (110, 84, 170)))

    # neck and face: an oval with a pointed chin
    neck = _poly_mask([(232, 330), (280, 330), (286, 420), (226, 420)])
    over(img, mask_fill(neck, (170, 130, 180)))
    face = _ellipse_mask((198, 162, 314, 318))
    face.paste(255, mask=_poly_mask([(202, 270), (310, 270), (288, 344), (256, 362), (224, 344)]))
    face = face.filter(ImageFilter.GaussianBlur(1.5))
    over(img, glow(face, (0, 0, 0), 6, 0.6))
    skin = radial_gradient(S, S, 248, 236, 96, 140, [(0.0, (255, 240, 244)), (0.6, (232, 200, 222)),
                                                     (1.0, (150, 110, 170))])
    over(img, mask_fill(face, skin))
    shade = _ellipse_mask((170, 170, 226, 380))
    shade.paste(255, mask=_ellipse_mask((286, 170, 342, 380)))
    over(img, mask_fill(Image.composite(shade.filter(ImageFilter.GaussianBlur(14)), new_mask(S, S), face),
                        (96, 50, 140, 150)))
    # fringe across the forehead
    fringe = _poly_mask([(194, 236), (202, 184), (256, 150), (310, 184), (318, 236), (300, 208), (276, 218),
                         (258, 196), (238, 216), (214, 208)])
    over(img, mask_fill(fringe.filter(ImageFilter.GaussianBlur(1)),
                        vertical_gradient(S, S, [(0.3, (250, 244, 255)), (0.45, (190, 172, 230))])))
    # golden circlet with a violet gem
    circlet = new_mask(S, S)
    ImageDraw.Draw(circlet).arc((192, 178, 320, 290), 198, 342, fill=255, width=10)
    over(img, glow(circlet, GOLD_LIGHT, 5, 0.8))
    over(img, mask_fill(circlet, GOLD))
    gem = _poly_mask([(256, 170), (272, 192), (256, 214), (240, 192)])
    over(img, glow(gem, (230, 150, 255), 12, 1.4))
    over(img, mask_fill(gem, vertical_gradient(S, S, [(0.34, (255, 230, 255)), (0.42, (170, 70, 240))])))
    # glowing eyes
    eyes = new_mask(S, S)
    d = ImageDraw.Draw(eyes)
    for cx, sign in ((230, -1), (282, 1)):
        d.polygon([(cx + sign * 20, 252), (cx + sign * 2, 244), (cx - sign * 16, 250), (cx - sign * 2, 260)],
                  fill=255)
    over(img, glow(eyes, (180, 90, 255), 16, 1.8))
    over(img, glow(eyes, (230, 180, 255), 5, 1.4))
    over(img, mask_fill(eyes, (252, 244, 255)))
    brows = new_mask(S, S)
    d = ImageDraw.Draw(brows)
    d.line([(212, 236), (238, 232)], fill=200, width=4)
    d.line([(274, 232), (300, 236)], fill=200, width=4)
    over(img, mask_fill(brows.filter(ImageFilter.GaussianBlur(1)), (120, 80, 150)))
    mouth = new_mask(S, S)
    ImageDraw.Draw(mouth).line([(244, 320), (256, 323), (268, 320)], fill=200, width=5)
    over(img, mask_fill(mouth.filter(ImageFilter.GaussianBlur(1.2)), (170, 60, 120)))

    # collar: gold edges meeting at a jewelled clasp
    collar = _polyline_mask([(176, 420), (256, 470), (336, 420)], 14)
    over(img, glow(collar, (0, 0, 0), 6, 0.9))
    over(img, mask_fill(collar, vertical_gradient(S, S, [(0.8, GOLD_LIGHT), (0.95, GOLD_DARK)])))
    clasp = circle_mask(S, S, 256, 470, 26)
    over(img, glow(clasp, (0, 0, 0), 8, 0.8))
    over(img, mask_fill(clasp, vertical_gradient(S, S, [(0.86, GOLD_LIGHT), (0.98, GOLD_DARK)])))
    stone = circle_mask(S, S, 256, 470, 14)
    over(img, glow(stone, (220, 140, 255), 10, 1.0))
    over(img, mask_fill(stone, radial_gradient(S, S, 251, 464, 18, 18, [(0.0, (255, 220, 255)), (1.0, (130, 40, 200))])))

    if zoom != 1.0:
        half = S / zoom / 2
        cx, cy = 256, 262
        img = img.crop((int(cx - half), int(cy - half), int(cx + half), int(cy + half))).resize((S, S), Image.LANCZOS)
    # a thin gold border inside the rounded square, then the rounded corners
    rad = int(S * corner_radius)
    border = rounded_mask(S, S, rad, 0)
    border.paste(0, mask=rounded_mask(S, S, rad - 8, 8))
    over(img, mask_fill(border, with_alpha(GOLD, 210)))
    shape = rounded_mask(S * 2, S * 2, rad * 2, 0).resize((S, S), Image.LANCZOS)
    img.putalpha(ImageChops.multiply(img.getchannel("A"), shape))
    return img
