#!/usr/bin/python3
"""Writes the program icon from the portrait master.

    make-ico.py MASTER_PNG SMALL_MASTER_PNG OUTPUT_ICO

SMALL_MASTER_PNG frames the face more closely and serves the sizes of 32 pixels and less.

The icon holds six images, 128, 64, 48, 32, 24 and 16 pixels square, in that order. Each is
an uncompressed 32-bit bitmap (BITMAPINFOHEADER, BI_RGB, bottom-up rows, straight alpha)
followed by its 1-bit AND mask, so that every Windows version that reads icons can use it.
The output depends only on the masters' pixels.
"""
import struct
import sys

from PIL import Image, ImageFilter

SIZES = (128, 64, 48, 32, 24, 16)


def scaled(master, size):
    """Scales with premultiplied colour so that the rounded corners get no dark fringe."""
    img = master.convert("RGBA")
    r, g, b, a = img.split()
    from PIL import ImageChops
    pm = Image.merge("RGB", [ImageChops.multiply(ch, a) for ch in (r, g, b)])
    pm = pm.resize((size, size), Image.LANCZOS)
    a = a.resize((size, size), Image.BOX)  # no ripple outside the shape
    if size <= 32:
        pm = pm.filter(ImageFilter.UnsharpMask(radius=0.6, percent=60, threshold=0))
    out = Image.new("RGBA", (size, size))
    src_pm, src_a, dst = pm.load(), a.load(), out.load()
    for y in range(size):
        for x in range(size):
            al = src_a[x, y]
            if al < 3:  # resampling ripple outside the shape: keep it clear
                dst[x, y] = (0, 0, 0, 0)
            else:
                pr, pg, pb = src_pm[x, y]
                dst[x, y] = (min(255, pr * 255 // al), min(255, pg * 255 // al), min(255, pb * 255 // al), al)
    return out


def icon_image(img):
    """BITMAPINFOHEADER + BGRA rows bottom-up + AND mask rows bottom-up (1 = transparent)."""
    w, h = img.size
    px = img.load()
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    for y in range(h - 1, -1, -1):
        row_mask = bytearray(mask_stride)
        for x in range(w):
            r, g, b, a = px[x, y]
            xor += bytes((b, g, r, a))
            if a < 128:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    master = Image.open(argv[1])
    small = Image.open(argv[2])
    images = [icon_image(scaled(small if s <= 32 else master, s)) for s in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(argv[3], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
