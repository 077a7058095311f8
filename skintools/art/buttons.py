"""Buttons of the skin: title-bar icons and system buttons, the login window's wide link
buttons and its round system buttons, and the title-bar texture.

Every drawing takes the DPI of its set (96, 144 or 192). A drawing is laid out on a supersampled
canvas of the set's pixel size (the 1x size times the scale, rounded as the launcher rounds), with
its lengths in units of one 1x pixel of the canvas, so the larger sets are the same vector drawing
at more pixels, never an enlargement of the 1x picture. Round shapes are centred on the canvas
with their 1x radius times the scale; a side whose scaled length is not whole (35 at 1.5x is 52.5,
drawn on 53 pixels) keeps the shape's own size, and rectangles fill the canvas.
"""
from PIL import Image, ImageDraw, ImageFilter

from common import (CREAM, CRIMSON, CRIMSON_DEEP, FONT_CJK, GOLD, GOLD_DARK, GOLD_DEEP, GOLD_LIGHT,
                    INDIGO, LAVENDER, ORCHID, VIOLET, VIOLET_DEEP, VIOLET_LIGHT, VOID, circle_mask,
                    font, glow, lerp, mask_fill, mix, new_mask, over, premultiplied_resize, radial_gradient,
                    rounded_mask, scaled, shrink, solid, text_mask, vertical_gradient, with_alpha)
from symbols import SYMBOLS

# ---------------------------------------------------------------------------------------------
# Title-bar texture: 13 x 34, every column the same, a lit top edge and a gold line at the foot.

TITLE_ROWS = 34
TITLE_W = 13


def _title_colour(y):
    """The colour of the title bar at height y in 1x pixels (0 <= y < 34): one 1x row each of the
    lit top edge and its blend, the gradient, the gold line and the dark foot. The gradient runs
    through the rows' middles (y + 0.5), as in the 1x rows."""
    row = int(y)
    t = min(max((y - 0.5) / (TITLE_ROWS - 1), 0.0), 1.0)
    grad = tuple(lerp(a, b, t ** 0.85) for a, b in zip((44, 26, 78), (17, 9, 33)))
    if row == 0:
        return (86, 58, 128)
    if row == 1:
        return tuple(lerp(a, b, 0.35) for a, b in zip(grad, (86, 58, 128)))
    if row == TITLE_ROWS - 2:
        return (96, 70, 34)
    if row == TITLE_ROWS - 1:
        return (44, 30, 16)
    return grad


def title_bar_rows(dpi=96):
    """The title bar's rows at dpi: 34 1x rows, each the mean colour over the row's height."""
    if dpi == 96:
        rows = []
        for y in range(TITLE_ROWS):
            t = y / (TITLE_ROWS - 1)
            c = mix((44, 26, 78), (17, 9, 33), t ** 0.85)
            if y == 0:
                c = (86, 58, 128)
            elif y == 1:
                c = mix(c, (86, 58, 128), 0.35)
            elif y == TITLE_ROWS - 2:
                c = (96, 70, 34)
            elif y == TITLE_ROWS - 1:
                c = (44, 30, 16)
            rows.append(c)
        return rows
    n, samples = scaled(TITLE_ROWS, dpi), 16
    rows = []
    for j in range(n):
        cs = [_title_colour(min((j + (k + 0.5) / samples) * 96 / dpi, TITLE_ROWS - 1e-9)) for k in range(samples)]
        rows.append(tuple(int(round(sum(c[i] for c in cs) / samples)) for i in range(3)))
    return rows


def title_bar_texture(dpi=96):
    """The title-bar texture, 13 x 34 at 1x: every column the same."""
    rows = title_bar_rows(dpi)
    img = Image.new("RGB", (scaled(TITLE_W, dpi), len(rows)))
    for y, c in enumerate(rows):
        for x in range(img.size[0]):
            img.putpixel((x, y), c)
    return img


# ---------------------------------------------------------------------------------------------
# Round title-bar icons (28 x 28): a gold ring around a dark violet badge with a gold symbol.

ROUND_STATES = {
    #          ring top,   ring bottom, inner centre, inner edge,  symbol top,  symbol bottom, glow
    "nor": ((176, 140, 70), (92, 62, 24), (52, 30, 92), (20, 11, 38), (222, 200, 140), (160, 150, 88), 0),
    "hot": ((252, 228, 160), (186, 136, 56), (112, 64, 188), (40, 20, 76), (255, 248, 220), (246, 210, 120), 1),
    "down": ((130, 96, 40), (74, 50, 18), (20, 11, 38), (40, 22, 72), (196, 170, 104), (132, 112, 58), 0),
}


def _symbol_layer(size, key, box, top, bottom, shadow=True, dy=0):
    w, h = size
    m = new_mask(w, h)
    x, y, s = box
    SYMBOLS[key](ImageDraw.Draw(m), x, y + dy, s)
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    if shadow:
        sh = Image.new("L", size, 0)
        sh.paste(m, (0, int(s * 0.06)))
        over(layer, glow(sh, (0, 0, 0), s * 0.04, 0.9))
    grad = vertical_gradient(w, h, [(0.0, top), (1.0, bottom)])
    # restrict the gradient to the box's height, so the symbol runs from top to bottom colour
    grad = vertical_gradient(w, int(s), [(0.0, top), (1.0, bottom)])
    full = Image.new("RGBA", size, bottom + (255,))
    full.paste(grad, (0, int(y + dy)))
    over(layer, mask_fill(m, full))
    return layer, m


def round_icon(key, state, size=28, ss=8, dpi=96):
    out = scaled(size, dpi)
    W = out * ss
    u = ss * dpi // 96  # one 1x pixel on the canvas
    ring_t, ring_b, in_c, in_e, sym_t, sym_b, lit = ROUND_STATES[state]
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    c = W / 2
    r_out = size * u / 2 - u * 0.5
    r_in = r_out - u * 1.6
    outer = circle_mask(W, W, c, c, r_out)
    ring = vertical_gradient(W, W, [(0.0, ring_t), (1.0, ring_b)])
    over(img, mask_fill(outer, ring))
    inner = circle_mask(W, W, c, c, r_in)
    core = radial_gradient(W, W, c, c * 0.8, r_in * 1.25, r_in * 1.25, [(0.0, in_c), (1.0, in_e)])
    over(img, mask_fill(inner, core))
    # glass highlight on the upper half
    hl = new_mask(W, W)
    ImageDraw.Draw(hl).ellipse((c - r_in * 0.78, c - r_in * 0.96, c + r_in * 0.78, c + r_in * 0.05), fill=70 if lit else 38)
    hl = hl.filter(ImageFilter.GaussianBlur(u * 1.2))
    over(img, mask_fill(Image.composite(hl, new_mask(W, W), inner), (255, 255, 255)))
    if lit:
        over(img, mask_fill(Image.composite(circle_mask(W, W, c, c, r_in * 0.7).filter(ImageFilter.GaussianBlur(u * 3)),
                                            new_mask(W, W), inner), with_alpha(ORCHID, 150)))
    s = r_in * 1.12
    dy = u * 0.75 if state == "down" else 0
    sym, _ = _symbol_layer((W, W), key, (c - s / 2, c - s / 2, s), sym_t, sym_b, dy=dy)
    if lit:
        _, m = _symbol_layer((W, W), key, (c - s / 2, c - s / 2, s), sym_t, sym_b)
        over(img, glow(m, GOLD_LIGHT, u * 1.5, 0.8))
    over(img, sym)
    if state == "down":
        # inset shadow along the top of the badge
        sh = new_mask(W, W)
        ImageDraw.Draw(sh).ellipse((c - r_in, c - r_in - u * 2, c + r_in, c + r_in - u * 2), fill=0)
        ring_shadow = Image.composite(Image.new("L", (W, W), 120), new_mask(W, W), inner)
        ring_shadow = Image.composite(new_mask(W, W), ring_shadow, circle_mask(W, W, c, c + u * 1.5, r_in))
        over(img, mask_fill(ring_shadow.filter(ImageFilter.GaussianBlur(u * 0.8)), (0, 0, 0)))
    return premultiplied_resize(img, (out, out))


# ---------------------------------------------------------------------------------------------
# Square title-bar buttons (29 x 28): flat on the title bar when idle, lit on hover, sunk when
# pressed. Only the four corner pixels are transparent; the close button also has a soft edge.

SQUARE_W, SQUARE_H = 29, 28
BUTTON_TOP = 3  # the buttons sit 3 pixels below the top of the 34-pixel title bar


def _square_alpha(key, out_w, out_h, dpi, samples=8):
    """The alpha of each pixel of a square button of out_w x out_h at dpi: the mean, over the
    pixel, of the 1x shape, whose bands are one 1x pixel wide from each edge: the corners clear,
    the other pixels opaque, and for close a soft rim (150 on the outer band, 228 on the next, 150
    at the inner corners). At 1x this is the rule pixel by pixel."""
    f = dpi / 96

    def band(v, n):  # the band (0, 1, 2 = inside) of a point at v on a side of n output pixels
        return min(int(v / f), int((n - v) / f), 2)

    def shape(x, y):
        bx, by = band(x, out_w), band(y, out_h)
        if bx == 0 and by == 0:
            return 0
        if key != "close":
            return 255
        if bx == 0 or by == 0:
            return 150
        if bx == 1 and by == 1:
            return 150
        if bx == 1 or by == 1:
            return 228
        return 255

    alpha = []
    for y in range(out_h):
        row = []
        for x in range(out_w):
            total = sum(shape(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                        for j in range(samples) for i in range(samples))
            row.append((total + samples * samples // 2) // (samples * samples))
        alpha.append(row)
    return alpha


def square_button(key, state, ss=8, dpi=96):
    out_w, out_h = scaled(SQUARE_W, dpi), scaled(SQUARE_H, dpi)
    w, h = out_w * ss, out_h * ss
    u = ss * dpi // 96  # one 1x pixel on the canvas
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    # the title bar's rows behind the button, which the layout places 3 (1x) pixels down
    top = scaled(BUTTON_TOP, dpi)
    rows = title_bar_rows(dpi)[top:top + out_h]
    if state == "nor":
        bg = Image.new("RGBA", (1, out_h))
        for y, c in enumerate(rows):
            bg.putpixel((0, y), c + (255,))
        bg = bg.resize((w, h), Image.NEAREST)
        sym_t, sym_b = (232, 220, 196), (188, 172, 140)
    elif state == "hot":
        if key == "close":
            bg = vertical_gradient(w, h, [(0.0, (214, 64, 84)), (1.0, (132, 20, 42))])
            sym_t, sym_b = (255, 255, 255), (255, 236, 236)
        else:
            bg = vertical_gradient(w, h, [(0.0, (104, 66, 168)), (1.0, (52, 28, 96))])
            sym_t, sym_b = CREAM, GOLD_LIGHT
    else:
        if key == "close":
            bg = vertical_gradient(w, h, [(0.0, (92, 10, 28)), (1.0, (150, 30, 52))])
            sym_t, sym_b = (236, 200, 204), (220, 180, 186)
        else:
            bg = vertical_gradient(w, h, [(0.0, (12, 6, 24)), (1.0, (34, 18, 62))])
            sym_t, sym_b = (200, 176, 120), (170, 146, 96)
    over(img, bg)
    d = ImageDraw.Draw(img)
    if state == "hot":
        # hairline frame and a top highlight
        edge = GOLD if key != "close" else (255, 150, 160)
        d.rectangle((0, 0, w - 1, h - 1), outline=with_alpha(edge, 150), width=u)
        d.rectangle((u, u, w - 1 - u, u * 2), fill=(255, 255, 255, 40))
    elif state == "down":
        d.rectangle((0, 0, w - 1, h - 1), outline=(0, 0, 0, 150), width=u)
        d.rectangle((u, u, w - 1 - u, u * 3), fill=(0, 0, 0, 60))
    s = 11 * u
    dy = u if state == "down" else 0
    x0 = (w - s) / 2
    y0 = (h - s) / 2 + (u * 0.5 if key == "min" else 0)
    sym, m = _symbol_layer((w, h), key, (x0, y0, s), sym_t, sym_b, dy=dy)
    if state == "hot":
        over(img, glow(m, GOLD_LIGHT if key != "close" else (255, 255, 255), u * 1.4, 0.5))
    over(img, sym)
    out = shrink(img, (out_w, out_h)).convert("RGBA")
    px = out.load()
    if dpi != 96:
        alpha = _square_alpha(key, out_w, out_h, dpi)
        for y in range(out_h):
            for x in range(out_w):
                r, g, b, _ = px[x, y]
                px[x, y] = (r, g, b, alpha[y][x]) if alpha[y][x] else (0, 0, 0, 0)
        return out
    # the pixels are opaque except the four corners (and, for close, a soft rim)
    for y in range(SQUARE_H):
        for x in range(SQUARE_W):
            r, g, b, _ = px[x, y]
            a = 255
            if key == "close" and (x in (0, SQUARE_W - 1) or y in (0, SQUARE_H - 1)):
                a = 150
            elif key == "close" and (x in (1, SQUARE_W - 2) or y in (1, SQUARE_H - 2)):
                a = 228
            px[x, y] = (r, g, b, a)
    for x, y in ((0, 0), (SQUARE_W - 1, 0), (0, SQUARE_H - 1), (SQUARE_W - 1, SQUARE_H - 1)):
        px[x, y] = (0, 0, 0, 0)
    if key == "close":
        for x, y in ((1, 1), (SQUARE_W - 2, 1), (1, SQUARE_H - 2), (SQUARE_W - 2, SQUARE_H - 2)):
            r, g, b, _ = px[x, y]
            px[x, y] = (r, g, b, 150)
    return out


# ---------------------------------------------------------------------------------------------
# Round login-window buttons: minimise 32 x 32 and close 35 x 35.

def login_round(key, size, over_state, ss=8, dpi=96):
    out = scaled(size, dpi)
    W = out * ss
    u = ss * dpi // 96  # one 1x pixel on the canvas
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    c = W / 2
    r_out = size * u / 2 - u * 0.6
    r_ring = r_out - u * 2.2
    outer = circle_mask(W, W, c, c, r_out)
    if over_state:
        ring = vertical_gradient(W, W, [(0.0, (255, 236, 176)), (0.5, GOLD), (1.0, (150, 100, 34))])
    else:
        ring = vertical_gradient(W, W, [(0.0, (230, 196, 120)), (0.5, GOLD_DARK), (1.0, GOLD_DEEP)])
    over(img, mask_fill(outer, ring))
    # a dark groove inside the ring
    groove = circle_mask(W, W, c, c, r_ring + u * 0.7)
    over(img, mask_fill(groove, (20, 10, 30)))
    inner = circle_mask(W, W, c, c, r_ring)
    if key == "close" and over_state:
        stops = [(0.0, (236, 84, 104)), (0.6, CRIMSON), (1.0, CRIMSON_DEEP)]
    elif over_state:
        stops = [(0.0, (150, 100, 230)), (0.6, VIOLET_LIGHT), (1.0, VIOLET)]
    else:
        stops = [(0.0, (88, 52, 150)), (0.6, VIOLET), (1.0, VIOLET_DEEP)]
    core = radial_gradient(W, W, c, c * 0.72, r_ring * 1.4, r_ring * 1.4, stops)
    over(img, mask_fill(inner, core))
    hl = new_mask(W, W)
    ImageDraw.Draw(hl).ellipse((c - r_ring * 0.75, c - r_ring * 0.95, c + r_ring * 0.75, c + r_ring * 0.02),
                               fill=90 if over_state else 60)
    hl = Image.composite(hl.filter(ImageFilter.GaussianBlur(u * 1.5)), new_mask(W, W), inner)
    over(img, mask_fill(hl, (255, 255, 255)))
    s = r_ring * (1.05 if key == "close" else 1.15)
    sym_t, sym_b = ((255, 255, 255), (255, 240, 210)) if over_state else (CREAM, GOLD_LIGHT)
    sym, m = _symbol_layer((W, W), key, (c - s / 2, c - s / 2 - (s * 0.12 if key == "min" else 0), s), sym_t, sym_b)
    if over_state:
        over(img, glow(m, (255, 255, 255), u * 1.6, 0.6))
    over(img, sym)
    return premultiplied_resize(img, (out, out))


# ---------------------------------------------------------------------------------------------
# Wide link buttons of the login window (130 x 43), with their words drawn in.

WIDE_W, WIDE_H = 130, 43


def _wide_text(img, text, ss, colours, glow_colour=None, dy=0):
    w, h = img.size
    fnt = font(FONT_CJK, 17 * ss)
    m = text_mask((w, h), (w / 2, h / 2 + dy), text, fnt, stroke=int(round(ss * 0.35)))
    shadow = Image.new("L", (w, h), 0)
    shadow.paste(m, (0, int(ss * 1.2)))
    over(img, glow(shadow, (0, 0, 0), ss * 0.8, 1.0))
    if glow_colour:
        over(img, glow(m, glow_colour, ss * 3, 0.9))
    fill = vertical_gradient(w, h, [(0.0, colours[0]), (0.42, colours[1]), (0.62, colours[2]), (1.0, colours[3])])
    over(img, mask_fill(m, fill))


def _diamond(d, cx, cy, r, fill):
    d.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], fill=fill)


def wide_button(text, hot, ss=4, dpi=96):
    out = (scaled(WIDE_W, dpi), scaled(WIDE_H, dpi))
    w, h = out[0] * ss, out[1] * ss
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    u = ss * dpi // 96  # one 1x pixel on the canvas
    d = ImageDraw.Draw(img)
    if not hot:
        # fully opaque plate: bevelled gold rim, dark violet face
        over(img, vertical_gradient(w, h, [(0.0, (196, 156, 82)), (1.0, (92, 62, 24))]))
        d.rectangle((u, u, w - 1 - u, h - 1 - u), fill=(26, 14, 40, 255))
        face = vertical_gradient(w - 4 * u, h - 4 * u, [(0.0, (62, 36, 106)), (0.48, (40, 22, 74)),
                                                          (0.52, (32, 17, 60)), (1.0, (22, 12, 42))])
        over(img, face, (2 * u, 2 * u))
        d.rectangle((2 * u, 2 * u, w - 1 - 2 * u, 3 * u), fill=(255, 230, 170, 46))
        for cx in (14 * u, w - 14 * u):
            _diamond(d, cx, h / 2, 3 * u, (150, 112, 52, 255))
            _diamond(d, cx, h / 2, 1.5 * u, (230, 196, 120, 255))
        if text:
            _wide_text(img, text, u, [(255, 242, 204), (236, 204, 128), (206, 164, 80), (176, 132, 60)])
        return shrink(img, out).convert("RGB").convert("RGBA")
    # hover: a brighter plate inside a soft golden glow that fades to nothing at the edges
    inset = 4 * u
    plate = rounded_mask(w, h, 3 * u, inset)
    halo = rounded_mask(w, h, 4 * u, inset - u)
    over(img, glow(halo, (255, 208, 110), 2.2 * u, 1.3))
    rim = vertical_gradient(w, h, [(0.0, (255, 236, 170)), (1.0, (180, 128, 48))])
    over(img, mask_fill(plate, rim))
    face_mask = rounded_mask(w, h, 2 * u, inset + u)
    face = vertical_gradient(w, h, [(0.0, (126, 80, 206)), (0.48, (88, 50, 156)), (0.52, (72, 38, 132)),
                                    (1.0, (52, 26, 98))])
    over(img, mask_fill(face_mask, face))
    hl = new_mask(w, h)
    ImageDraw.Draw(hl).rounded_rectangle((inset + u, inset + u, w - 1 - inset - u, h / 2), 2 * u, fill=48)
    over(img, mask_fill(hl, (255, 255, 255)))
    for cx in (14 * u, w - 14 * u):
        _diamond(d, cx, h / 2, 3 * u, (236, 200, 120, 255))
        _diamond(d, cx, h / 2, 1.5 * u, (255, 250, 228, 255))
    if text:
        _wide_text(img, text, u, [(255, 255, 246), (255, 238, 184), (248, 212, 130), (226, 178, 90)],
                   glow_colour=(255, 200, 120))
    return premultiplied_resize(img, out)


def notice_button(hot, dpi=96):
    """The push button of the notice that stands in for a page that could not be reached (130 x 43):
    the plate of the wide link buttons without words, since the layout draws the button's text."""
    return wide_button(None, hot, dpi=dpi)
