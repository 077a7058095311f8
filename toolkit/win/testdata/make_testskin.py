#!/usr/bin/python3
"""Builds the window toolkit tests' skin archive.

    make_testskin.py LAYOUT_DIR OUTPUT_ZIP

The pictures are drawn here (solid colours, a half-transparent one, one with a transparent
half, a picture with a 2x variant), the layout files are taken from LAYOUT_DIR; pictures are stored, layouts deflated, the
same way the launcher's own skin archive is made. One picture sits in the folder "title/".
"""
import io
import os
import sys
import zipfile

from PIL import Image


def png(w, h, fill):
    img = Image.new("RGBA", (w, h), fill)
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def half_png():
    # Left half opaque white, right half fully transparent.
    img = Image.new("RGBA", (200, 100), (0, 0, 0, 0))
    for y in range(100):
        for x in range(100):
            img.putpixel((x, y), (255, 255, 255, 255))
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def split_png(w, h, left, right):
    # The left half one colour, the right half another.
    img = Image.new("RGBA", (w, h), right)
    for y in range(h):
        for x in range(w // 2):
            img.putpixel((x, y), left)
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def jpg(w, h, rgb):
    img = Image.new("RGB", (w, h), rgb)
    out = io.BytesIO()
    img.save(out, "JPEG", quality=100)
    return out.getvalue()


def main():
    layout_dir, output = sys.argv[1], sys.argv[2]
    pictures = {
        "red.png": png(10, 10, (255, 0, 0, 255)),
        "green.png": png(28, 28, (0, 255, 0, 255)),
        "yellow.png": png(10, 10, (255, 255, 0, 255)),
        "white.png": png(10, 10, (255, 255, 255, 255)),
        "half_red.png": png(20, 20, (255, 0, 0, 128)),
        "halfshape.png": half_png(),
        "title/bk.jpg": jpg(13, 34, (40, 40, 40)),
        # A picture with a 2x variant only, told apart by its colours: the 1x one solid blue, the
        # 2x one magenta on the left and cyan on the right (drawn at 1.5x, it is scaled down).
        "scaled/btn.png": png(20, 10, (0, 0, 255, 255)),
        "scaled/btn@2x.png": split_png(40, 20, (255, 0, 255, 255), (0, 255, 255, 255)),
    }
    entries = []
    for name in sorted(os.listdir(layout_dir)):
        if name.endswith(".xml"):
            with open(os.path.join(layout_dir, name), "rb") as f:
                entries.append((name, f.read(), zipfile.ZIP_DEFLATED))
    for name, data in pictures.items():
        entries.append((name, data, zipfile.ZIP_STORED))
    tmp = output + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
