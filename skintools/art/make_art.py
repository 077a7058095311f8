#!/usr/bin/python3
"""Draws every picture of the launcher's skin into the skin folder.

    make_art.py SKIN_DIR

The output depends only on this code and the fonts it names, so a second run writes the same
bytes. The program icon is made from the portrait masters by make-ico.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import buttons  # noqa: E402
import logo  # noqa: E402
import scene  # noqa: E402
from common import premultiplied_resize  # noqa: E402

WIDE = {"gw": "官网首页", "zh": "账号充值", "kf": "客服中心", "wj": "玩家论坛"}
ROUND = ("cz", "gw", "lt", "kf", "set")
SQUARE = ("hide", "min", "max", "restore", "close")


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # no text chunks, no time stamp; RGB when nothing is transparent
    if img.mode == "RGBA" and img.getchannel("A").getextrema()[0] == 255:
        img = img.convert("RGB")
    img.save(path, "PNG", optimize=True)


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__)
    out = argv[1]
    title = os.path.join(out, "title")

    bar = buttons.title_bar_texture()
    os.makedirs(title, exist_ok=True)
    bar.save(os.path.join(title, "bk.jpg"), "JPEG", quality=95, subsampling=0, progressive=False,
             optimize=False)

    # the portrait, and a closer framing of it for sizes of 32 pixels and less
    master = logo.portrait()
    close = logo.portrait(zoom=1.3)
    save_png(master, os.path.join(out, "art", "logo_master.png"))
    save_png(close, os.path.join(out, "art", "logo_master_small.png"))
    save_png(premultiplied_resize(close, (28, 28)), os.path.join(title, "logo.png"))

    for key in ROUND:
        for state in ("nor", "hot", "down"):
            save_png(buttons.round_icon(key, state), os.path.join(title, "btn_%s_%s.png" % (key, state)))
    for key in SQUARE:
        for state in ("nor", "hot", "down"):
            save_png(buttons.square_button(key, state), os.path.join(title, "btn_%s_%s.png" % (key, state)))

    for key, text in WIDE.items():
        save_png(buttons.wide_button(text, False), os.path.join(out, "btn_%s_nor.png" % key))
        save_png(buttons.wide_button(text, True), os.path.join(out, "btn_%s_hot.png" % key))
    save_png(buttons.login_round("min", 32, False), os.path.join(out, "min_normal.png"))
    save_png(buttons.login_round("min", 32, True), os.path.join(out, "min_over.png"))
    save_png(buttons.login_round("close", 35, False), os.path.join(out, "close_normal.png"))
    save_png(buttons.login_round("close", 35, True), os.path.join(out, "close_over.png"))

    save_png(scene.background(), os.path.join(out, "bk.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
