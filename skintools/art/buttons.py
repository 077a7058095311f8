"""Buttons of the skin: title-bar icons and system buttons, the login window's wide link
buttons and its round system buttons, and the title-bar texture."""
from PIL import Image, ImageDraw, ImageFilter

from common import (CREAM, CRIMSON, CRIMSON_DEEP, FONT_CJK, GOLD, GOLD_DARK, GOLD_DEEP, GOLD_LIGHT,
                    INDIGO, LAVENDER, ORCHID, VIOLET, VIOLET_DEEP, VIOLET_LIGHT, VOID, circle_mask,
                    font, glow, mask_fill, mix, new_mask, over, premultiplied_resize, radial_gradient,
                    rounded_mask, shrink, solid, text_mask, vertical_gradient, with_alpha)
from symbols import SYMBOLS

# ---------------------------------------------------------------------------------------------
# Title-bar texture: 13 x 34, every column the same, a lit top edge and a gold line at the foot.

TITLE_ROWS = 34


def title_bar_rows():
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


def title_bar_texture():
    img = Image.new("RGB", (13, TITLE_ROWS))
    for y, c in enumerate(title_bar_rows()):
        for x in range(13):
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


def round_icon(key, state, size=28, ss=8):
    W = size * ss
    ring_t, ring_b, in_c, in_e, sym_t, sym_b, lit = ROUND_STATES[state]
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    c = W / 2
    r_out = W / 2 - ss * 0.5
    r_in = r_out - ss * 1.6
    outer = circle_mask(W, W, c, c, r_out)
    ring = vertical_gradient(W, W, [(0.0, ring_t), (1.0, ring_b)])
    over(img, mask_fill(outer, ring))
    inner = circle_mask(W, W, c, c, r_in)
    core = radial_gradient(W, W, c, c * 0.8, r_in * 1.25, r_in * 1.25, [(0.0, in_c), (1.0, in_e)])
    over(img, mask_fill(inner, core))
    # glass highlight on the upper half
    hl = new_mask(W, W)
    ImageDraw.Draw(hl).ellipse((c - r_in * 0.78, c - r_in * 0.96, c + r_in * 0.78, c + r_in * 0.05), fill=70 if lit else 38)
    hl = hl.filter(ImageFilter.GaussianBlur(ss * 1.2))
    over(img, mask_fill(Image.composite(hl, new_mask(W, W), inner), (255, 255, 255)))
    if lit:
        over(img, mask_fill(Image.composite(circle_mask(W, W, c, c, r_in * 0.7).filter(ImageFilter.GaussianBlur(ss * 3)),
                                            new_mask(W, W), inner), with_alpha(ORCHID, 150)))
    s = r_in * 1.12
    dy = ss * 0.75 if state == "down" else 0
    sym, _ = _symbol_layer((W, W), key, (c - s / 2, c - s / 2, s), sym_t, sym_b, dy=dy)
    if lit:
        _, m = _symbol_layer((W, W), key, (c - s / 2, c - s / 2, s), sym_t, sym_b)
        over(img, glow(m, GOLD_LIGHT, ss * 1.5, 0.8))
    over(img, sym)
    if state == "down":
        # inset shadow along the top of the badge
        sh = new_mask(W, W)
        ImageDraw.Draw(sh).ellipse((c - r_in, c - r_in - ss * 2, c + r_in, c + r_in - ss * 2), fill=0)
        ring_shadow = Image.composite(Image.new("L", (W, W), 120), new_mask(W, W), inner)
        ring_shadow = Image.composite(new_mask(W, W), ring_shadow, circle_mask(W, W, c, c + ss * 1.5, r_in))
        over(img, mask_fill(ring_shadow.filter(ImageFilter.GaussianBlur(ss * 0.8)), (0, 0, 0)))
    return premultiplied_resize(img, (size, size))


# ---------------------------------------------------------------------------------------------
# Square title-bar buttons (29 x 28): flat on the title bar when idle, lit on hover, sunk when
# pressed. Only the four corner pixels are transparent; the close button also has a soft edge.

SQUARE_W, SQUARE_H = 29, 28
BUTTON_TOP = 3  # the buttons sit 3 pixels below the top of the 34-pixel title bar


def square_button(key, state, ss=8):
    w, h = SQUARE_W * ss, SQUARE_H * ss
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    rows = title_bar_rows()[BUTTON_TOP:BUTTON_TOP + SQUARE_H]
    if state == "nor":
        bg = Image.new("RGBA", (1, SQUARE_H))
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
        d.rectangle((0, 0, w - 1, h - 1), outline=with_alpha(edge, 150), width=ss)
        d.rectangle((ss, ss, w - 1 - ss, ss * 2), fill=(255, 255, 255, 40))
    elif state == "down":
        d.rectangle((0, 0, w - 1, h - 1), outline=(0, 0, 0, 150), width=ss)
        d.rectangle((ss, ss, w - 1 - ss, ss * 3), fill=(0, 0, 0, 60))
    s = 11 * ss
    dy = ss if state == "down" else 0
    x0 = (w - s) / 2
    y0 = (h - s) / 2 + (ss * 0.5 if key == "min" else 0)
    sym, m = _symbol_layer((w, h), key, (x0, y0, s), sym_t, sym_b, dy=dy)
    if state == "hot":
        over(img, glow(m, GOLD_LIGHT if key != "close" else (255, 255, 255), ss * 1.4, 0.5))
    over(img, sym)
    out = shrink(img, (SQUARE_W, SQUARE_H)).convert("RGBA")
    # the pixels are opaque except the four corners (and, for close, a soft rim)
    px = out.load()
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

def login_round(key, size, over_state, ss=8):
    W = size * ss
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    c = W / 2
    r_out = W / 2 - ss * 0.6
    r_ring = r_out - ss * 2.2
    outer = circle_mask(W, W, c, c, r_out)
    if over_state:
        ring = vertical_gradient(W, W, [(0.0, (255, 236, 176)), (0.5, GOLD), (1.0, (150, 100, 34))])
    else:
        ring = vertical_gradient(W, W, [(0.0, (230, 196, 120)), (0.5, GOLD_DARK), (1.0, GOLD_DEEP)])
    over(img, mask_fill(outer, ring))
    # a dark groove inside the ring
    groove = circle_mask(W, W, c, c, r_ring + ss * 0.7)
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
    hl = Image.composite(hl.filter(ImageFilter.GaussianBlur(ss * 1.5)), new_mask(W, W), inner)
    over(img, mask_fill(hl, (255, 255, 255)))
    s = r_ring * (1.05 if key == "close" else 1.15)
    sym_t, sym_b = ((255, 255, 255), (255, 240, 210)) if over_state else (CREAM, GOLD_LIGHT)
    sym, m = _symbol_layer((W, W), key, (c - s / 2, c - s / 2 - (s * 0.12 if key == "min" else 0), s), sym_t, sym_b)
    if over_state:
        over(img, glow(m, (255, 255, 255), ss * 1.6, 0.6))
    over(img, sym)
    return premultiplied_resize(img, (size, size))


# ---------------------------------------------------------------------------------------------
# Wide link buttons of the login window (130 x 43), with their words drawn in.

WIDE_W, WIDE_H = 130, 43


def _wide_text(img, text, ss, colours, glow_colour=None, dy=0):
    w, h = img.size
    fnt = font(FONT_CJK, 17 * ss)
    m = text_mask((w, h), (w / 2, h / 2 + dy), text, fnt, stroke=int(ss * 0.35))
    shadow = Image.new("L", (w, h), 0)
    shadow.paste(m, (0, int(ss * 1.2)))
    over(img, glow(shadow, (0, 0, 0), ss * 0.8, 1.0))
    if glow_colour:
        over(img, glow(m, glow_colour, ss * 3, 0.9))
    fill = vertical_gradient(w, h, [(0.0, colours[0]), (0.42, colours[1]), (0.62, colours[2]), (1.0, colours[3])])
    over(img, mask_fill(m, fill))


def _diamond(d, cx, cy, r, fill):
    d.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], fill=fill)


def wide_button(text, hot, ss=4):
    w, h = WIDE_W * ss, WIDE_H * ss
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    if not hot:
        # fully opaque plate: bevelled gold rim, dark violet face
        over(img, vertical_gradient(w, h, [(0.0, (196, 156, 82)), (1.0, (92, 62, 24))]))
        d.rectangle((ss, ss, w - 1 - ss, h - 1 - ss), fill=(26, 14, 40, 255))
        face = vertical_gradient(w - 4 * ss, h - 4 * ss, [(0.0, (62, 36, 106)), (0.48, (40, 22, 74)),
                                                          (0.52, (32, 17, 60)), (1.0, (22, 12, 42))])
        over(img, face, (2 * ss, 2 * ss))
        d.rectangle((2 * ss, 2 * ss, w - 1 - 2 * ss, 3 * ss), fill=(255, 230, 170, 46))
        for cx in (14 * ss, w - 14 * ss):
            _diamond(d, cx, h / 2, 3 * ss, (150, 112, 52, 255))
            _diamond(d, cx, h / 2, 1.5 * ss, (230, 196, 120, 255))
        _wide_text(img, text, ss, [(255, 242, 204), (236, 204, 128), (206, 164, 80), (176, 132, 60)])
        out = shrink(img, (WIDE_W, WIDE_H)).convert("RGB").convert("RGBA")
        return out
    # hover: a brighter plate inside a soft golden glow that fades to nothing at the edges
    inset = 4 * ss
    plate = rounded_mask(w, h, 3 * ss, inset)
    halo = rounded_mask(w, h, 4 * ss, inset - ss)
    over(img, glow(halo, (255, 208, 110), 2.2 * ss, 1.3))
    rim = vertical_gradient(w, h, [(0.0, (255, 236, 170)), (1.0, (180, 128, 48))])
    over(img, mask_fill(plate, rim))
    face_mask = rounded_mask(w, h, 2 * ss, inset + ss)
    face = vertical_gradient(w, h, [(0.0, (126, 80, 206)), (0.48, (88, 50, 156)), (0.52, (72, 38, 132)),
                                    (1.0, (52, 26, 98))])
    over(img, mask_fill(face_mask, face))
    hl = new_mask(w, h)
    ImageDraw.Draw(hl).rounded_rectangle((inset + ss, inset + ss, w - 1 - inset - ss, h / 2), 2 * ss, fill=48)
    over(img, mask_fill(hl, (255, 255, 255)))
    for cx in (14 * ss, w - 14 * ss):
        _diamond(d, cx, h / 2, 3 * ss, (236, 200, 120, 255))
        _diamond(d, cx, h / 2, 1.5 * ss, (255, 250, 228, 255))
    _wide_text(img, text, ss, [(255, 255, 246), (255, 238, 184), (248, 212, 130), (226, 178, 90)],
               glow_colour=(255, 200, 120))
    return premultiplied_resize(img, (WIDE_W, WIDE_H))
