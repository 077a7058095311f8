#!/usr/bin/python3
"""Makes the picture decoder's test pictures and their reference pixels.

Every picture NAME.png / NAME.jpg gets NAME.rgba: the straight (not premultiplied) RGBA bytes
that an independent decoder reads from it, top row first. PNG references come from ImageMagick
and are checked against PIL and against the pixels the picture was made from; JPEG references
come from PIL (libjpeg). Pictures that the launcher refuses (16-bit PNG, progressive JPEG) get
no reference. Run with /usr/bin/python3 from this folder; needs PIL and /usr/bin/convert.
"""
import io
import os
import struct
import subprocess
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 13, 11  # odd sizes: rows of low bit depths end mid-byte


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def png(colour_type, depth, rows, palette=None, trns=None, interlace=False):
    """rows: per row a flat list of samples. Interlaced files come from PIL re-saving is not
    possible, so Adam7 is written here by splitting the passes."""
    ihdr = struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, 1 if interlace else 0)
    per_pixel = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    raw = bytearray()
    if not interlace:
        for r in rows:
            raw += b"\0" + pack_row(r, depth)
    else:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                  (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            for y in range(y0, H, dy):
                samples = []
                for x in range(x0, W, dx):
                    samples += rows[y][x * per_pixel:(x + 1) * per_pixel]
                if samples:
                    raw += b"\0" + pack_row(samples, depth)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if palette is not None:
        data += chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    return data


def png_from_raw(width, height, colour_type, raw, idat_size=None, trailing=b""):
    """An 8-bit PNG whose image data is `raw` as it is (filter bytes included), compressed in one
    stream, optionally followed by `trailing` bytes and split into IDAT chunks of idat_size."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    stream = zlib.compress(bytes(raw), 9) + trailing
    step = idat_size or len(stream)
    idats = b"".join(chunk(b"IDAT", stream[i:i + step]) for i in range(0, len(stream), step))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + idats + chunk(b"IEND", b"")


def paeth(left, above, upper_left):
    p = left + above - upper_left
    pa, pb, pc = abs(p - left), abs(p - above), abs(p - upper_left)
    if pa <= pb and pa <= pc:
        return left
    return above if pb <= pc else upper_left


def png_filtered(colour_type, rows, first_filter):
    """An 8-bit non-interlaced PNG whose rows are filtered with the five filter types in turn,
    starting with `first_filter` on the top row (filtered against a row of zeros)."""
    bpp = {2: 3, 6: 4}[colour_type]
    raw, above = bytearray(), bytes(len(rows[0]))
    for y, row in enumerate(rows):
        kind = (first_filter + y) % 5
        out = bytearray([kind])
        for i, value in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            upper_left = above[i - bpp] if i >= bpp else 0
            predicted = [0, left, above[i], (left + above[i]) // 2, paeth(left, above[i], upper_left)][kind]
            out.append((value - predicted) % 256)
        raw += out
        above = bytes(row)
    return png_from_raw(len(rows[0]) // bpp, len(rows), colour_type, raw)


def inflate_bound_cases():
    """Image data against the raw size the header declares (height x (1 + row bytes)): a 1 x 1
    picture whose data inflates to 4 MiB (the bomb, also spread over small IDAT chunks), data one
    byte longer and one byte shorter than declared, exact data split into tiny chunks, and exact
    data followed by bytes after the end of the stream. No reference pixels: the tests compare
    with png_rgb8 or expect a refusal."""
    bomb = b"\0" * (4 << 20)
    write("png_bomb_1x1.png", png_from_raw(1, 1, 6, bomb))
    write("png_bomb_1x1_split.png", png_from_raw(1, 1, 6, bomb, idat_size=64))
    rgb = colour_rows(3)
    raw = b"".join(b"\0" + bytes(r) for r in rgb)
    assert len(raw) == H * (1 + 3 * W)
    write("png_rgb8_overlong_by_one.png", png_from_raw(W, H, 2, raw + b"\0"))
    write("png_rgb8_short_by_one.png", png_from_raw(W, H, 2, raw[:-1]))
    write("png_rgb8_tiny_idats.png", png_from_raw(W, H, 2, raw, idat_size=5))
    write("png_rgb8_after_stream.png", png_from_raw(W, H, 2, raw, trailing=b"\0\1\2\3"))


def im_rgba(path):
    return subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


def pil_rgba(path):
    with Image.open(path) as im:
        return im.convert("RGBA").tobytes()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def png_case(name, data, expected=None, check_pil=True):
    write(name + ".png", data)
    path = os.path.join(HERE, name + ".png")
    ref = im_rgba(path)
    assert len(ref) == W * H * 4, name
    if expected is not None:
        assert ref == expected, f"{name}: ImageMagick disagrees with the source pixels"
    if check_pil:
        assert pil_rgba(path) == ref, f"{name}: PIL disagrees with ImageMagick"
    write(name + ".rgba", ref)


def grey_case(depth, with_trns):
    top = (1 << depth) - 1
    rows = [[(x * 3 + y * 5) % (top + 1) for x in range(W)] for y in range(H)]
    key = 1 if depth > 1 else 0
    expected = bytearray()
    for r in rows:
        for s in r:
            v = s * 255 // top
            expected += bytes([v, v, v, 0 if with_trns and s == key else 255])
    trns = struct.pack(">H", key) if with_trns else None
    name = f"png_grey{depth}" + ("_trns" if with_trns else "")
    # PIL widens low-depth grey keys differently; ImageMagick and the source pixels agree.
    png_case(name, png(0, depth, rows, trns=trns), bytes(expected), check_pil=depth == 8)


def palette_case(depth, with_trns):
    count = 1 << depth
    palette = [((i * 37) % 256, (i * 91 + 20) % 256, (255 - i * 13) % 256) for i in range(count)]
    rows = [[(x + 2 * y) % count for x in range(W)] for y in range(H)]
    alphas = [(i * 85) % 256 for i in range(count)][: max(1, count - 1)]  # shorter than palette
    expected = bytearray()
    for r in rows:
        for i in r:
            a = alphas[i] if with_trns and i < len(alphas) else 255
            expected += bytes(palette[i]) + bytes([a])
    trns = bytes(alphas) if with_trns else None
    name = f"png_palette{depth}" + ("_trns" if with_trns else "")
    png_case(name, png(3, depth, rows, palette=palette, trns=trns), bytes(expected))


def colour_rows(per_pixel):
    return [[(x * 19 + y * 23 + c * 71 + (x * y * c)) % 256 for x in range(W) for c in range(per_pixel)]
            for y in range(H)]


def expand(rows, colour_type, trns_rgb=None):
    out = bytearray()
    for r in rows:
        if colour_type == 2:
            for i in range(0, len(r), 3):
                a = 0 if trns_rgb is not None and tuple(r[i:i + 3]) == trns_rgb else 255
                out += bytes(r[i:i + 3]) + bytes([a])
        elif colour_type == 4:
            for i in range(0, len(r), 2):
                out += bytes([r[i]] * 3 + [r[i + 1]])
        else:
            out += bytes(r)
    return bytes(out)


def main():
    for depth in (1, 2, 4, 8):
        grey_case(depth, False)
        grey_case(depth, True)
        palette_case(depth, False)
        palette_case(depth, True)

    rgb = colour_rows(3)
    png_case("png_rgb8", png(2, 8, rgb), expand(rgb, 2))
    key = tuple(rgb[2][9:12])  # the colour of pixel (3, 2)
    png_case("png_rgb8_trns", png(2, 8, rgb, trns=struct.pack(">HHH", *key)), expand(rgb, 2, key))
    ga = colour_rows(2)
    png_case("png_greyalpha8", png(4, 8, ga), expand(ga, 4))
    rgba = colour_rows(4)
    for r in rgba:  # some fully opaque and fully transparent pixels as well
        r[3] = 255
        r[7] = 0
    png_case("png_rgba8", png(6, 8, rgba), expand(rgba, 6))
    png_case("png_rgba8_interlaced", png(6, 8, rgba, interlace=True), expand(rgba, 6))

    # Made by the usual tools rather than by hand.
    src = Image.frombytes("RGBA", (W, H), expand(rgba, 6))
    buf = io.BytesIO()
    src.save(buf, "PNG")
    png_case("png_pil_rgba", buf.getvalue(), expand(rgba, 6))
    src.save(os.path.join(HERE, "pil_src.png"))
    subprocess.run(["/usr/bin/convert", os.path.join(HERE, "pil_src.png"),
                    "-define", "png:exclude-chunks=date,time", "PNG8:" +
                    os.path.join(HERE, "png_im_palette.png")], check=True)
    os.remove(os.path.join(HERE, "pil_src.png"))
    path = os.path.join(HERE, "png_im_palette.png")
    with open(path, "rb") as f:
        png_case("png_im_palette", f.read())

    # Refused from the header: 16 bits per sample.
    def wide(rows, scale=257):
        return [[s * scale for s in r] for r in rows]
    write("png16_grey.png", png(0, 16, wide([[x * 20 % 256 for x in range(W)] for _ in range(H)])))
    write("png16_greyalpha.png", png(4, 16, wide(ga)))
    write("png16_rgb.png", png(2, 16, wide(rgb)))
    write("png16_rgba.png", png(6, 16, wide(rgba)))

    # JPEG: a smooth picture with some edges, 37 x 29 so that the blocks do not fit evenly.
    jw, jh = 37, 29
    jsrc = Image.new("RGB", (jw, jh))
    jsrc.putdata([((x * 7) % 256, (y * 9) % 256, ((x + y) * 5) % 256) if (x // 9 + y // 7) % 2 else
                  (200, 40 + x, 90 + y) for y in range(jh) for x in range(jw)])
    for name, kwargs in (("jpeg_baseline_420", {"subsampling": 2}),
                         ("jpeg_baseline_444", {"subsampling": 0})):
        jsrc.save(os.path.join(HERE, name + ".jpg"), "JPEG", quality=90, **kwargs)
        write(name + ".rgba", pil_rgba(os.path.join(HERE, name + ".jpg")))
    jsrc.convert("L").save(os.path.join(HERE, "jpeg_grey.jpg"), "JPEG", quality=90)
    write("jpeg_grey.rgba", pil_rgba(os.path.join(HERE, "jpeg_grey.jpg")))
    jsrc.save(os.path.join(HERE, "pil_src.png"))
    subprocess.run(["/usr/bin/convert", os.path.join(HERE, "pil_src.png"), "-quality", "85",
                    "-interlace", "none", os.path.join(HERE, "jpeg_im_baseline.jpg")], check=True)
    write("jpeg_im_baseline.rgba", pil_rgba(os.path.join(HERE, "jpeg_im_baseline.jpg")))
    subprocess.run(["/usr/bin/convert", os.path.join(HERE, "pil_src.png"), "-quality", "85",
                    "-interlace", "JPEG", os.path.join(HERE, "jpeg_im_progressive.jpg")], check=True)
    os.remove(os.path.join(HERE, "pil_src.png"))
    jsrc.save(os.path.join(HERE, "jpeg_pil_progressive.jpg"), "JPEG", quality=90, progressive=True)

    inflate_bound_cases()

    # The fuzzer's seeds: a few of the pictures above and two tiny JPEGs.
    corpus = os.path.join(HERE, "..", "fuzz_corpus")
    os.makedirs(corpus, exist_ok=True)
    for name in ("png_palette1_trns.png", "png_grey2_trns.png", "png_rgb8_trns.png",
                 "png_greyalpha8.png", "png_pil_rgba.png", "png_rgba8_interlaced.png",
                 "png16_grey.png", "jpeg_grey.jpg", "png_rgb8_overlong_by_one.png",
                 "png_rgb8_tiny_idats.png"):
        with open(os.path.join(HERE, name), "rb") as f:
            data = f.read()
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
    jsrc.crop((0, 0, 17, 9)).save(os.path.join(corpus, "tiny_420.jpg"), "JPEG", quality=60)
    jsrc.crop((0, 0, 9, 9)).save(os.path.join(corpus, "tiny_444.jpg"), "JPEG", quality=60,
                                 subsampling=0)
    jsrc.crop((0, 0, 9, 9)).save(os.path.join(corpus, "tiny_progressive.jpg"), "JPEG",
                                 quality=60, progressive=True)
    differential_corpus()


def differential_corpus():
    """The differential fuzzer's seeds: the row decoder's pictures with every filter type (the top
    row Paeth or Average against the zeros above it), translucent and fully transparent pixels and
    the mask colour, and a few of the pictures the other PNG path decodes."""
    corpus = os.path.join(HERE, "..", "differential_corpus")
    os.makedirs(corpus, exist_ok=True)
    rgba = colour_rows(4)
    for r in rgba:
        r[3], r[7] = 255, 0
        r[8:12] = [255, 0, 255, 255]  # the mask colour, opaque
    with open(os.path.join(corpus, "rgba8_filters_from_paeth.png"), "wb") as f:
        f.write(png_filtered(6, rgba, 4))
    with open(os.path.join(corpus, "rgb8_filters_from_average.png"), "wb") as f:
        f.write(png_filtered(2, colour_rows(3), 3))
    for name in ("png_pil_rgba.png", "png_rgb8_tiny_idats.png", "png_rgba8_interlaced.png",
                 "png_greyalpha8.png", "png_grey2_trns.png", "png_palette1_trns.png", "png_rgb8_trns.png"):
        with open(os.path.join(HERE, name), "rb") as f:
            data = f.read()
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
