"""Button symbols, drawn as "L" masks into a square box of a supersampled canvas.

Each function takes (draw, x, y, s): the draw object of an "L" mask and the box's top-left
corner and side. Shapes are drawn with 255 and cut out with 0.
"""
import math


def _r(x, y, s, a, b, c, d):
    return (x + a * s, y + b * s, x + c * s, y + d * s)


def gift(d, x, y, s):
    # body, lid, ribbon gaps, bow
    d.rounded_rectangle(_r(x, y, s, 0.14, 0.46, 0.86, 0.96), radius=s * 0.05, fill=255)
    d.rounded_rectangle(_r(x, y, s, 0.06, 0.30, 0.94, 0.48), radius=s * 0.05, fill=255)
    d.rectangle(_r(x, y, s, 0.06, 0.48, 0.94, 0.535), fill=0)
    d.rectangle(_r(x, y, s, 0.44, 0.30, 0.56, 0.96), fill=0)
    d.rectangle(_r(x, y, s, 0.475, 0.30, 0.525, 0.96), fill=255)
    # bow: two loops leaning outwards with their holes, and a knot
    for sign in (-1, 1):
        cx = x + s * (0.5 + sign * 0.17)
        cy = y + s * 0.18
        d.ellipse((cx - s * 0.17, cy - s * 0.12, cx + s * 0.17, cy + s * 0.12), fill=255)
        d.ellipse((cx - s * 0.08, cy - s * 0.045, cx + s * 0.08, cy + s * 0.045), fill=0)
    d.ellipse(_r(x, y, s, 0.42, 0.19, 0.58, 0.33), fill=255)


def house(d, x, y, s):
    d.polygon([(x + s * 0.5, y + s * 0.06), (x + s * 0.98, y + s * 0.50), (x + s * 0.84, y + s * 0.50),
               (x + s * 0.5, y + s * 0.20), (x + s * 0.16, y + s * 0.50), (x + s * 0.02, y + s * 0.50)],
              fill=255)
    d.rectangle(_r(x, y, s, 0.70, 0.12, 0.82, 0.36), fill=255)  # chimney
    d.polygon([(x + s * 0.5, y + s * 0.27), (x + s * 0.80, y + s * 0.54), (x + s * 0.80, y + s * 0.94),
               (x + s * 0.20, y + s * 0.94), (x + s * 0.20, y + s * 0.54)], fill=255)
    d.rounded_rectangle(_r(x, y, s, 0.41, 0.62, 0.59, 0.95), radius=s * 0.06, fill=0)  # door


def bubble(d, x, y, s):
    d.rounded_rectangle(_r(x, y, s, 0.04, 0.10, 0.96, 0.72), radius=s * 0.22, fill=255)
    d.polygon([(x + s * 0.22, y + s * 0.62), (x + s * 0.46, y + s * 0.66), (x + s * 0.16, y + s * 0.94)],
              fill=255)
    for cx in (0.28, 0.50, 0.72):
        d.ellipse((x + s * (cx - 0.07), y + s * 0.34, x + s * (cx + 0.07), y + s * 0.48), fill=0)


def people(d, x, y, s):
    # the person behind, to the right and smaller
    d.ellipse(_r(x, y, s, 0.54, 0.10, 0.84, 0.40), fill=255)
    d.pieslice(_r(x, y, s, 0.40, 0.44, 1.00, 1.04), 180, 360, fill=255)
    d.rectangle(_r(x, y, s, 0.40, 0.73, 1.00, 0.80), fill=255)
    # gap around the front person
    d.ellipse(_r(x, y, s, 0.10, 0.11, 0.56, 0.57), fill=0)
    d.pieslice(_r(x, y, s, -0.06, 0.53, 0.72, 1.31), 180, 360, fill=0)
    # the person in front
    d.ellipse(_r(x, y, s, 0.16, 0.17, 0.50, 0.51), fill=255)
    d.pieslice(_r(x, y, s, 0.00, 0.59, 0.66, 1.25), 180, 360, fill=255)
    d.rectangle(_r(x, y, s, 0.00, 0.90, 1.00, 1.10), fill=0)


def gear(d, x, y, s, teeth=8):
    cx, cy = x + s * 0.5, y + s * 0.5
    r_body, r_tooth, half = s * 0.33, s * 0.48, math.pi / teeth * 0.46
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        pts = []
        for aa, rr in ((a - half * 1.25, r_body), (a - half * 0.8, r_tooth), (a + half * 0.8, r_tooth),
                       (a + half * 1.25, r_body)):
            pts.append((cx + rr * math.cos(aa), cy + rr * math.sin(aa)))
        d.polygon(pts, fill=255)
    d.ellipse((cx - r_body, cy - r_body, cx + r_body, cy + r_body), fill=255)
    r_hole = s * 0.14
    d.ellipse((cx - r_hole, cy - r_hole, cx + r_hole, cy + r_hole), fill=0)


def arrow_down_right(d, x, y, s, w=0.13):
    lw = s * w
    d.line([(x + s * 0.12, y + s * 0.12), (x + s * 0.76, y + s * 0.76)], fill=255, width=int(lw))
    for p in ((x + s * 0.12, y + s * 0.12),):
        d.ellipse((p[0] - lw / 2, p[1] - lw / 2, p[0] + lw / 2, p[1] + lw / 2), fill=255)
    d.polygon([(x + s * 0.90, y + s * 0.90), (x + s * 0.90, y + s * 0.38), (x + s * 0.38, y + s * 0.90)],
              fill=255)


def bar(d, x, y, s, w=0.14):
    d.rounded_rectangle((x + s * 0.12, y + s * (0.62 - w / 2), x + s * 0.88, y + s * (0.62 + w / 2)),
                        radius=s * w * 0.3, fill=255)


def box(d, x, y, s, w=0.12):
    d.rectangle(_r(x, y, s, 0.12, 0.12, 0.88, 0.88), fill=255)
    d.rectangle(_r(x, y, s, 0.12 + w, 0.12 + w * 1.6, 0.88 - w, 0.88 - w), fill=0)


def two_boxes(d, x, y, s, w=0.11):
    # back box, top right
    d.rectangle(_r(x, y, s, 0.32, 0.08, 0.92, 0.68), fill=255)
    d.rectangle(_r(x, y, s, 0.32 + w, 0.08 + w * 1.4, 0.92 - w, 0.68 - w), fill=0)
    # front box, bottom left, hides what it covers
    d.rectangle(_r(x, y, s, 0.08 - w * 0.6, 0.32 - w * 0.6, 0.68 + w * 0.6, 0.92 + w * 0.6), fill=0)
    d.rectangle(_r(x, y, s, 0.08, 0.32, 0.68, 0.92), fill=255)
    d.rectangle(_r(x, y, s, 0.08 + w, 0.32 + w * 1.4, 0.68 - w, 0.92 - w), fill=0)


def cross(d, x, y, s, w=0.15):
    lw = int(s * w)
    a, b = 0.16, 0.84
    for p, q in (((a, a), (b, b)), ((a, b), (b, a))):
        d.line([(x + s * p[0], y + s * p[1]), (x + s * q[0], y + s * q[1])], fill=255, width=lw)
    for px, py in ((a, a), (b, b), (a, b), (b, a)):
        cx, cy = x + s * px, y + s * py
        d.ellipse((cx - lw / 2, cy - lw / 2, cx + lw / 2, cy + lw / 2), fill=255)


SYMBOLS = {
    "cz": gift, "gw": house, "lt": bubble, "kf": people, "set": gear,
    "hide": arrow_down_right, "min": bar, "max": box, "restore": two_boxes, "close": cross,
}
