#!/usr/bin/python3
"""Draws every picture of the launcher's skin into the skin folder.

    make_art.py SKIN_DIR

Every picture is drawn in three sets, from the same drawing code at the set's scale: the 1x set
("bk.png"), and the 1.5x and 2x sets beside it ("bk@1.5x.png", "bk@2x.png", the 1x size times the
scale, rounded as the launcher rounds), which the launcher draws from on displays of a larger scale.
The title-bar logo is scaled from its 512-pixel master at each set's size.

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
from common import SETS, premultiplied_resize, scaled, variant_name  # noqa: E402

WIDE = {"gw": "官网首页", "zh": "账号充值", "kf": "客服中心", "wj": "玩家论坛"}
ROUND = ("cz", "gw", "lt", "kf", "set")
SQUARE = ("hide", "min", "max", "restore", "close")


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # no text chunks, no time stamp; RGB when nothing is transparent
    if img.mode == "RGBA" and img.getchannel("A").getextrema()[0] == 255:
        img = img.convert("RGB")
    img.save(path, "PNG", optimize=True)


def save_jpeg(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "JPEG", quality=95, subsampling=0, progressive=False, optimize=False)


def draw_set(out, dpi, suffix, close):
    """Draws the pictures of one set into the skin folder out."""
    def path(name):
        return os.path.join(out, *variant_name(name, suffix).split("/"))

    save_jpeg(buttons.title_bar_texture(dpi), path("title/bk.jpg"))
    logo_side = scaled(28, dpi)
    save_png(premultiplied_resize(close, (logo_side, logo_side)), path("title/logo.png"))
    for key in ROUND:
        for state in ("nor", "hot", "down"):
            save_png(buttons.round_icon(key, state, dpi=dpi), path("title/btn_%s_%s.png" % (key, state)))
    for key in SQUARE:
        for state in ("nor", "hot", "down"):
            save_png(buttons.square_button(key, state, dpi=dpi), path("title/btn_%s_%s.png" % (key, state)))

    for key, text in WIDE.items():
        save_png(buttons.wide_button(text, False, dpi=dpi), path("btn_%s_nor.png" % key))
        save_png(buttons.wide_button(text, True, dpi=dpi), path("btn_%s_hot.png" % key))
    save_png(buttons.notice_button(False, dpi=dpi), path("btn_retry_nor.png"))
    save_png(buttons.notice_button(True, dpi=dpi), path("btn_retry_hot.png"))
    save_png(buttons.login_round("min", 32, False, dpi=dpi), path("min_normal.png"))
    save_png(buttons.login_round("min", 32, True, dpi=dpi), path("min_over.png"))
    save_png(buttons.login_round("close", 35, False, dpi=dpi), path("close_normal.png"))
    save_png(buttons.login_round("close", 35, True, dpi=dpi), path("close_over.png"))

    save_png(scene.background(dpi), path("bk.png"))


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__)
    out = argv[1]

    # the portrait, and a closer framing of it for sizes of 32 pixels and less
    master = logo.portrait()
    close = logo.portrait(zoom=1.3)
    save_png(master, os.path.join(out, "art", "logo_master.png"))
    save_png(close, os.path.join(out, "art", "logo_master_small.png"))

    for dpi, suffix in SETS:
        draw_set(out, dpi, suffix, close)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
