"""The game's icon: a hooded sorceress with glowing eyes and a golden circlet, on a purple
ground. Drawn once at 512 x 512; the title-bar logo and the program icon are scaled from it."""
from PIL import Image, ImageDraw, ImageFilter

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


def portrait(corner_radius=0.22):
    S = MASTER
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    # purple ground with a bright aura behind the head
    over(img, radial_gradient(S, S, 256, 210, 330, 330,
                              [(0.0, (214, 140, 255)), (0.28, (150, 76, 214)), (0.62, (82, 34, 142)),
                               (1.0, (40, 14, 78))]))
    r = rng(7)
    sparkle = new_mask(S, S)
    d = ImageDraw.Draw(sparkle)
    for _ in range(40):
        x, y = r.uniform(10, S - 10), r.uniform(10, S * 0.7)
        rad = r.uniform(1.5, 4.0)
        d.ellipse((x - rad, y - rad, x + rad, y + rad), fill=r.randint(90, 200))
    over(img, glow(sparkle, (255, 230, 255), 2, 1.0))

    # cloak and hood: a pointed hood falling to broad shoulders
    hood = _poly_mask([(256, 34), (316, 70), (372, 140), (404, 230), (420, 330), (470, 400), (512, 450),
                       (512, 512), (0, 512), (0, 450), (42, 400), (92, 330), (108, 230), (140, 140),
                       (196, 70)])
    hood = hood.filter(ImageFilter.GaussianBlur(1.2))
    over(img, glow(hood, (20, 0, 40), 18, 0.9))
    cloak = radial_gradient(S, S, 200, 150, 380, 420, [(0.0, (86, 52, 150)), (0.45, (44, 24, 88)),
                                                       (1.0, (14, 8, 30))])
    over(img, mask_fill(hood, cloak))
    # folds of the cloak
    folds = new_mask(S, S)
    d = ImageDraw.Draw(folds)
    for x0, x1 in ((120, 70), (170, 150), (342, 362), (392, 442)):
        d.line([(x0, 330), (x1, 512)], fill=120, width=10)
    over(img, mask_fill(Image.composite(folds.filter(ImageFilter.GaussianBlur(6)), new_mask(S, S), hood),
                        (6, 2, 14)))
    # gold trim along the hood's opening
    opening = _ellipse_mask((150, 112, 362, 420))
    trim = _ellipse_mask((138, 100, 374, 432))
    trim_ring = Image.composite(trim, new_mask(S, S), hood)
    trim_ring.paste(0, mask=opening)
    over(img, mask_fill(trim_ring, vertical_gradient(S, S, [(0.0, GOLD_LIGHT), (0.5, GOLD), (1.0, GOLD_DARK)])))
    # the dark inside of the hood
    inside = radial_gradient(S, S, 256, 230, 130, 170, [(0.0, (40, 18, 70)), (1.0, (8, 3, 16))])
    over(img, mask_fill(opening, inside))

    # hair framing the face
    hair = _poly_mask([(256, 150), (320, 170), (350, 230), (356, 330), (340, 410), (300, 420), (312, 330),
                       (300, 240), (256, 212), (212, 240), (200, 330), (212, 420), (172, 410), (156, 330),
                       (162, 230), (192, 170)])
    hair = Image.composite(hair, new_mask(S, S), opening)
    over(img, mask_fill(hair.filter(ImageFilter.GaussianBlur(1)),
                        vertical_gradient(S, S, [(0.0, (70, 40, 110)), (1.0, (24, 10, 42))])))
    # face: an oval with a pointed chin, lit violet from the aura
    face = _ellipse_mask((196, 190, 316, 340))
    chin = _poly_mask([(204, 300), (308, 300), (282, 372), (256, 384), (230, 372)])
    face.paste(255, mask=chin)
    face = face.filter(ImageFilter.GaussianBlur(1.5))
    skin = radial_gradient(S, S, 246, 250, 100, 130, [(0.0, (250, 226, 230)), (0.55, (220, 180, 204)),
                                                      (1.0, (140, 96, 150))])
    over(img, mask_fill(face, skin))
    shade = _ellipse_mask((170, 180, 230, 400))
    shade.paste(_ellipse_mask((292, 180, 352, 400)), mask=_ellipse_mask((292, 180, 352, 400)))
    over(img, mask_fill(Image.composite(shade.filter(ImageFilter.GaussianBlur(14)), new_mask(S, S), face),
                        (80, 40, 120, 150)))
    # fringe of hair across the forehead
    fringe = _poly_mask([(190, 230), (212, 186), (256, 168), (300, 186), (322, 230), (296, 214), (270, 226),
                         (250, 206), (226, 226)])
    over(img, mask_fill(fringe.filter(ImageFilter.GaussianBlur(1)), (40, 20, 66)))
    # circlet with a violet gem
    circlet = new_mask(S, S)
    ImageDraw.Draw(circlet).arc((188, 196, 324, 300), 200, 340, fill=255, width=9)
    over(img, glow(circlet, GOLD_LIGHT, 5, 0.7))
    over(img, mask_fill(circlet, GOLD))
    gem = _poly_mask([(256, 196), (270, 214), (256, 234), (242, 214)])
    over(img, glow(gem, (230, 150, 255), 10, 1.2))
    over(img, mask_fill(gem, vertical_gradient(S, S, [(0.35, (250, 220, 255)), (0.47, (170, 80, 240))])))
    # glowing eyes
    eyes = new_mask(S, S)
    d = ImageDraw.Draw(eyes)
    for cx in (228, 284):
        d.polygon([(cx - 20, 268), (cx - 4, 258), (cx + 18, 262), (cx + 4, 274)], fill=255)
    over(img, glow(eyes, (200, 120, 255), 14, 1.6))
    over(img, glow(eyes, (230, 190, 255), 5, 1.3))
    over(img, mask_fill(eyes, (250, 240, 255)))
    # mouth
    mouth = new_mask(S, S)
    ImageDraw.Draw(mouth).line([(244, 342), (256, 345), (268, 342)], fill=170, width=4)
    over(img, mask_fill(mouth.filter(ImageFilter.GaussianBlur(1)), (150, 60, 110)))
    # clasp of the cloak
    clasp = circle_mask(S, S, 256, 470, 30)
    over(img, glow(clasp, (0, 0, 0), 8, 0.8))
    over(img, mask_fill(clasp, vertical_gradient(S, S, [(0.86, GOLD_LIGHT), (0.98, GOLD_DARK)])))
    stone = circle_mask(S, S, 256, 470, 16)
    over(img, mask_fill(stone, radial_gradient(S, S, 250, 462, 20, 20, [(0.0, (250, 210, 255)), (1.0, (120, 40, 190))])))
    # a thin gold border inside the rounded square
    rad = int(S * corner_radius)
    border = rounded_mask(S, S, rad, 0)
    border.paste(0, mask=rounded_mask(S, S, rad - 10, 10))
    over(img, mask_fill(border, with_alpha(GOLD, 200)))
    # rounded corners
    shape = rounded_mask(S * 2, S * 2, rad * 2, 0).resize((S, S), Image.LANCZOS)
    alpha = Image.composite(img.getchannel("A"), new_mask(S, S), shape)
    from PIL import ImageChops
    img.putalpha(ImageChops.multiply(img.getchannel("A"), shape))
    return img
