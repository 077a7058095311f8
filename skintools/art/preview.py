#!/usr/bin/python3
"""Composes previews of the skin for looking at the art: the login window with its buttons
(one of them hovered), the game window's title bar, and an enlarged sheet of every small picture.

    preview.py SKIN_DIR OUT_DIR
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def load(skin, name):
    return Image.open(os.path.join(skin, name)).convert("RGBA")


def login(skin, hovered=None):
    bk = load(skin, "bk.png")
    desk = Image.new("RGBA", bk.size, (58, 110, 165, 255))  # a desktop behind the window
    desk.alpha_composite(bk)
    for i, k in enumerate(("gw", "zh", "kf", "wj")):
        state = "hot" if hovered == k else "nor"
        desk.alpha_composite(load(skin, "btn_%s_%s.png" % (k, state)), (298 + 130 * i, 128))
    desk.alpha_composite(load(skin, "min_over.png" if hovered == "min" else "min_normal.png"), (836, 136))
    desk.alpha_composite(load(skin, "close_over.png" if hovered == "close" else "close_normal.png"), (846, 103))
    d = ImageDraw.Draw(desk)
    d.rectangle((290, 172, 805, 491), fill=(255, 255, 255, 255))
    d.text((548, 330), "web login page", fill=(120, 120, 120, 255), anchor="mm", font=ImageFont.truetype(FONT, 16))
    return desk


def title_bar(skin, width=900, states=None):
    states = states or {}
    bar = Image.new("RGBA", (width, 60), (255, 255, 255, 255))
    bar.alpha_composite(load(skin, "title/bk.jpg").resize((width, 34)))
    bar.alpha_composite(load(skin, "title/logo.png"), (4, 3))
    d = ImageDraw.Draw(bar)
    d.text((40, 17), "Quorvane", fill=(255, 255, 0, 255), anchor="lm", font=ImageFont.truetype(FONT, 14))
    bold = ImageFont.truetype(FONT, 14)
    for i, (k, text) in enumerate((("cz", "充值"), ("gw", "官网"), ("lt", "论坛"), ("kf", "客服"), ("set", "设置"))):
        x = width - 440 + 60 * i
        bar.alpha_composite(load(skin, "title/btn_%s_%s.png" % (k, states.get(k, "nor"))), (x, 3))
        d.text((x + 30, 17), text, fill=(160, 162, 96, 255), anchor="lm", font=bold, stroke_width=0)
    for i, k in enumerate(("hide", "min", "max", "close")):
        x = width - 116 + 29 * i
        bar.alpha_composite(load(skin, "title/btn_%s_%s.png" % (k, states.get(k, "nor"))), (x, 3))
    edge = load(skin, "title/bk.jpg")
    bar.alpha_composite(edge.resize((2, 26)), (0, 34))
    bar.alpha_composite(edge.resize((2, 26)), (width - 2, 34))
    return bar


def sheet(skin, scale=6):
    rows = []
    for k in ("cz", "gw", "lt", "kf", "set", "hide", "min", "max", "restore", "close"):
        rows.append(["title/btn_%s_%s.png" % (k, s) for s in ("nor", "hot", "down")])
    rows.append(["title/logo.png", "min_normal.png", "min_over.png"])
    rows.append(["close_normal.png", "close_over.png", "title/bk.jpg"])
    cell = 36 * scale
    out = Image.new("RGBA", (cell * 3 * 2, cell * ((len(rows) + 1) // 2)), (40, 40, 48, 255))
    checker = Image.new("RGBA", (cell, cell), (0, 0, 0, 0))
    d = ImageDraw.Draw(checker)
    for y in range(0, cell, 12):
        for x in range(0, cell, 12):
            d.rectangle((x, y, x + 11, y + 11), fill=(70, 70, 80, 255) if (x + y) // 12 % 2 else (100, 100, 110, 255))
    for i, row in enumerate(rows):
        for j, name in enumerate(row):
            img = load(skin, name)
            big = img.resize((img.width * scale, img.height * scale), Image.NEAREST)
            ox, oy = (i % 2) * cell * 3 + j * cell, (i // 2) * cell
            out.alpha_composite(checker, (ox, oy))
            out.alpha_composite(big, (ox + (cell - big.width) // 2, oy + (cell - big.height) // 2))
    return out


def main(argv):
    skin, out = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    login(skin).save(os.path.join(out, "login.png"))
    w = Image.new("RGBA", (130 * 4 + 40, 43 * 4 + 10), (20, 10, 36, 255))
    for i, k in enumerate(("gw", "zh", "kf", "wj")):
        w.alpha_composite(load(skin, "btn_%s_nor.png" % k).resize((260, 86), Image.NEAREST), ((i % 2) * 280, (i // 2) * 92))
    w.save(os.path.join(out, "wide_nor.png"))
    crop = Image.new("RGBA", (600, 120))
    for i, k in enumerate((None, "gw", "zh")):
        crop = login(skin, k).crop((280, 90, 900, 180))
        crop = crop.resize((crop.width * 2, crop.height * 2), Image.NEAREST)
        crop.save(os.path.join(out, "row_%s.png" % (k or "none")))
    login(skin, "min").crop((800, 80, 910, 190)).resize((440, 440), Image.NEAREST).save(os.path.join(out, "sys_min.png"))
    login(skin, "close").crop((800, 80, 910, 190)).resize((440, 440), Image.NEAREST).save(os.path.join(out, "sys_close.png"))
    tb = Image.new("RGBA", (900, 180), (255, 255, 255, 255))
    tb.alpha_composite(title_bar(skin), (0, 0))
    tb.alpha_composite(title_bar(skin, states={k: "hot" for k in ("cz", "lt", "set", "min", "close")}), (0, 60))
    tb.alpha_composite(title_bar(skin, states={k: "down" for k in ("gw", "kf", "hide", "max", "close")}), (0, 120))
    tb.save(os.path.join(out, "titlebar.png"))
    tb.crop((440, 0, 900, 180)).resize((920, 360), Image.NEAREST).save(os.path.join(out, "titlebar_zoom.png"))
    sheet(skin).save(os.path.join(out, "sheet.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
