"""Shared drawing helpers and the palette of the Quorvane skin.

Everything is drawn with PIL only, from fixed coordinates and seeded random numbers, so that
every run produces the same pixels.
"""
import math
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
FONT_SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
FONT_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"

# Palette: a night of deep violet and indigo, lit by gold.
VOID = (9, 5, 18)
INDIGO = (20, 12, 42)
VIOLET_DEEP = (34, 18, 64)
VIOLET = (60, 32, 108)
VIOLET_LIGHT = (110, 66, 186)
ORCHID = (168, 96, 230)
LAVENDER = (206, 188, 240)
GOLD_DEEP = (108, 72, 26)
GOLD_DARK = (150, 108, 44)
GOLD = (214, 170, 86)
GOLD_LIGHT = (246, 220, 148)
CREAM = (255, 244, 214)
CRIMSON = (176, 34, 58)
CRIMSON_DEEP = (104, 14, 34)


# The picture sets: the DPI each is drawn for and the suffix put before its files' extensions
# ("bk.png", "bk@1.5x.png", "bk@2x.png"), as the launcher looks them up.
SETS = ((96, ""), (144, "@1.5x"), (192, "@2x"))


def scaled(length, dpi):
    """A 1x length in pixels at dpi, rounded as the launcher rounds every scaled length: to the
    nearest, a half up (35 at 144 DPI is 52.5, so 53)."""
    return (length * dpi + 48) // 96


def variant_name(name, suffix):
    """The file name of a set's variant: the suffix before the extension ("title/bk.jpg" at
    "@2x" is "title/bk@2x.jpg")."""
    stem, ext = name.rsplit(".", 1)
    return stem + suffix + "." + ext


def rng(seed):
    return random.Random(seed)


def font(path, size):
    return ImageFont.truetype(path, size)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(a, b, t))) for a, b in zip(c1, c2))


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


def ramp_lut(stops):
    """256-entry list of RGBA colours from stops [(position 0..1, (r,g,b[,a])), ...]."""
    stops = [(p, c if len(c) == 4 else c + (255,)) for p, c in stops]
    lut = []
    for i in range(256):
        t = i / 255.0
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1 or (p1, c1) == stops[-1]:
                u = 0.0 if p1 == p0 else min(max((t - p0) / (p1 - p0), 0.0), 1.0)
                lut.append(tuple(int(round(lerp(a, b, u))) for a, b in zip(c0, c1)))
                break
    return lut


def colorize(gray, stops):
    """Maps an "L" image through a colour ramp to an RGBA image."""
    lut = ramp_lut(stops)
    bands = [gray.point([c[k] for c in lut]) for k in range(4)]
    return Image.merge("RGBA", bands)


def vertical_gradient(w, h, stops):
    strip = Image.new("L", (1, 256))
    strip.putdata(list(range(256)))
    return colorize(strip.resize((w, h), Image.BILINEAR), stops)


def horizontal_gradient(w, h, stops):
    strip = Image.new("L", (256, 1))
    strip.putdata(list(range(256)))
    return colorize(strip.resize((w, h), Image.BILINEAR), stops)


def radial_field(w, h, cx, cy, rx, ry=None):
    """"L" image: 0 at (cx, cy), rising to 255 at the ellipse of radii rx, ry and beyond."""
    ry = rx if ry is None else ry
    base = Image.radial_gradient("L")  # 256 x 256, 0 at the centre, 255 at radius 128
    size = (max(1, int(round(rx * 2))), max(1, int(round(ry * 2))))
    field = Image.new("L", (w, h), 255)
    field.paste(base.resize(size, Image.BILINEAR), (int(round(cx - rx)), int(round(cy - ry))))
    return field


def radial_gradient(w, h, cx, cy, rx, ry, stops):
    return colorize(radial_field(w, h, cx, cy, rx, ry), stops)


def solid(w, h, color):
    return Image.new("RGBA", (w, h), color if len(color) == 4 else color + (255,))


def mask_fill(mask, color_or_image):
    """An RGBA layer: the colour (or image) where the "L" mask is set."""
    if isinstance(color_or_image, Image.Image):
        layer = color_or_image.copy()
    else:
        layer = solid(mask.size[0], mask.size[1], color_or_image)
    alpha = ImageChops.multiply(layer.getchannel("A"), mask)
    layer.putalpha(alpha)
    return layer


def over(base, layer, xy=(0, 0)):
    """Composites layer over base (both RGBA) in place and returns base."""
    if layer.size == base.size and xy == (0, 0):
        base.alpha_composite(layer)
    else:
        base.alpha_composite(layer, dest=xy)
    return base


def new_mask(w, h):
    return Image.new("L", (w, h), 0)


def glow(mask, color, radius, strength=1.0):
    """A soft glow layer from a mask: blurred mask as alpha, times strength."""
    blurred = mask.filter(ImageFilter.GaussianBlur(radius))
    if strength != 1.0:
        blurred = blurred.point(lambda v: min(255, int(v * strength)))
    return mask_fill(blurred, color)


def shrink(img, size):
    """Downsamples a supersampled drawing."""
    return img.resize(size, Image.LANCZOS)


def premultiplied_resize(img, size):
    """Resizes RGBA without dark fringes: resample premultiplied colour, then divide."""
    r, g, b, a = img.split()
    pm = Image.merge("RGB", [ImageChops.multiply(ch, a) for ch in (r, g, b)])
    pm_small = pm.resize(size, Image.LANCZOS)
    a_small = a.resize(size, Image.BOX)  # no ripple outside the shape
    out = Image.new("RGBA", size)
    pix_pm = pm_small.load()
    pix_a = a_small.load()
    pix = out.load()
    for y in range(size[1]):
        for x in range(size[0]):
            al = pix_a[x, y]
            if al < 3:  # resampling ripple outside the shape: keep it clear
                pix[x, y] = (0, 0, 0, 0)
            else:
                pr, pg, pb = pix_pm[x, y]
                pix[x, y] = (min(255, pr * 255 // al), min(255, pg * 255 // al),
                             min(255, pb * 255 // al), al)
    return out


def rounded_mask(w, h, radius, inset=0):
    m = new_mask(w, h)
    ImageDraw.Draw(m).rounded_rectangle((inset, inset, w - 1 - inset, h - 1 - inset), radius, fill=255)
    return m


def circle_mask(w, h, cx, cy, r):
    m = new_mask(w, h)
    ImageDraw.Draw(m).ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    return m


def text_mask(size, xy, text, fnt, anchor="mm", stroke=0):
    m = new_mask(*size)
    ImageDraw.Draw(m).text(xy, text, font=fnt, fill=255, anchor=anchor, stroke_width=stroke,
                           stroke_fill=255)
    return m


def star_points(cx, cy, r_out, r_in, n, rot=-math.pi / 2):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def alpha_stats(img):
    """(number of pixels with alpha below 255, number with alpha 0)."""
    a = img.getchannel("A")
    hist = a.histogram()
    return sum(hist[:255]), hist[0]
