#!/usr/bin/python3
"""Checks the built skin archive and the skin folder with decoders of its own (no PIL, no
zipfile), so that it does not share a fault with the tools that made the files.

    skin_pictures_test.py SKIN_DIR SKIN_ZIP SKINVIEW

SKINVIEW is the skin tool whose --dump gives the login window's size and its controls' places
(skintools/layout_dump.py), which the background picture's rules follow.

Checks: the archive's form (entry order and names, methods, local headers agreeing with the
central directory, CRCs, no comment), every picture's format, pixel size and transparency, the
same for its 1.5x and 2x variants (name@1.5x.png, name@2x.png: the 1x size times the scale, a
half rounded up, and the 2x alpha averaged over 2 x 2 pixels close to the 1x alpha: the same drawing),
the layout files' bytes (UTF-8, no byte-order mark, CRLF line ends), that every picture a
layout names is in the archive, and the program icon's images.
Prints one line per failure and a closing "N passed, N failed" line.
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout_dump  # noqa: E402

# Places in the login window, read from the layouts by main(): the pane (x, y, width, height) and
# points that lie under its buttons.
PLACES = {}

# entry -> (format, width, height, alpha rule); the background's size is the login window's, set by main()
PICTURES = {"bk.png": None}
for k in ("gw", "zh", "kf", "wj"):
    PICTURES["btn_%s_nor.png" % k] = ("png", 130, 43, "opaque")
    PICTURES["btn_%s_hot.png" % k] = ("png", 130, 43, "glow")
PICTURES["btn_retry_nor.png"] = ("png", 130, 43, "opaque")
PICTURES["btn_retry_hot.png"] = ("png", 130, 43, "glow")
for n in ("min_normal.png", "min_over.png"):
    PICTURES[n] = ("png", 32, 32, "circle")
for n in ("close_normal.png", "close_over.png"):
    PICTURES[n] = ("png", 35, 35, "circle")
PICTURES["title/bk.jpg"] = ("jpeg", 13, 34, "opaque")
PICTURES["title/logo.png"] = ("png", 28, 28, "rounded")
for k in ("cz", "gw", "lt", "kf", "set"):
    for st in ("nor", "hot", "down"):
        PICTURES["title/btn_%s_%s.png" % (k, st)] = ("png", 28, 28, "circle")
for k in ("hide", "min", "max", "restore"):
    for st in ("nor", "hot", "down"):
        PICTURES["title/btn_%s_%s.png" % (k, st)] = ("png", 29, 28, "corners")
for st in ("nor", "hot", "down"):
    PICTURES["title/btn_close_%s.png" % st] = ("png", 29, 28, "corners+soft")

# The sets of variants beside each picture: the suffix before the extension and the DPI.
VARIANTS = (("@1.5x", 144), ("@2x", 192))
# What a 2x variant's alpha, averaged over each 2 x 2 block, may differ from the 1x alpha on
# average (of 255): the same drawing at twice the pixels, not another one.
MAX_MEAN_ALPHA_DIFFERENCE = 3.0


def scaled(length, dpi):
    """A 1x length at dpi, rounded to the nearest, a half up (the launcher's rounding)."""
    return (length * dpi + 48) // 96


def variant_name(name, suffix):
    stem, ext = name.rsplit(".", 1)
    return stem + suffix + "." + ext


def add_variants(pictures):
    """entry -> (format, width, height, alpha rule, dpi, 1x entry) for the pictures and their variants."""
    out = {}
    for name, (fmt, w, h, rule) in pictures.items():
        out[name] = (fmt, w, h, rule, 96, name)
        for suffix, dpi in VARIANTS:
            out[variant_name(name, suffix)] = (fmt, scaled(w, dpi), scaled(h, dpi), rule, dpi, name)
    return out

LAYOUTS = ("login.xml", "web.xml", "GameWnd.xml", "TipWnd.xml", "NoticeWnd.xml")
XML_DECL = b'<?xml version="1.0" encoding="utf-8" standalone="yes" ?>\r\n'

# control names that the program looks up, by layout
NAMES = {
    "login.xml": ["btn_gwsy", "btn_zhcz", "btn_kfzx", "btn_wjlt", "btn_sys_min", "btn_sys_close"],
    "web.xml": ["web"],
    "GameWnd.xml": ["label_title", "option_cz", "option_gw", "option_lt", "option_kf", "option_set",
                    "btn_hide", "btn_sys_min", "btn_sys_max", "btn_sys_restore", "btn_sys_close", "web"],
    "TipWnd.xml": ["bk", "label_text"],
    "NoticeWnd.xml": ["btn_retry"],
}

failures = []
passed = [0]


def check(cond, what):
    if cond:
        passed[0] += 1
    else:
        failures.append(what)
        print("FAIL:", what)
    return cond


# ---------------------------------------------------------------------------------------------
# ZIP

def read_zip(data):
    """Returns ([(name, method, flags, crc, csize, usize, offset)], comment length) from the
    end-of-central-directory record and the central directory."""
    eocd = data.rfind(b"PK\x05\x06")
    if eocd < 0 or eocd + 22 > len(data):
        raise ValueError("no end-of-central-directory record")
    (_, disk, cd_disk, n_disk, n, cd_size, cd_off, comment_len) = struct.unpack_from("<IHHHHIIH", data, eocd)
    if disk != 0 or cd_disk != 0 or n_disk != n:
        raise ValueError("multi-disk archive")
    if cd_off + cd_size > eocd:
        raise ValueError("central directory past its end")
    entries = []
    p = cd_off
    for _ in range(n):
        if p + 46 > len(data):
            raise ValueError("central record past the end")
        f = struct.unpack_from("<IHHHHHHIIIHHHHHII", data, p)
        if f[0] != 0x02014B50:
            raise ValueError("bad central record signature")
        flags, method, crc, csize, usize, nlen, xlen, clen, off = f[3], f[4], f[7], f[8], f[9], f[10], f[11], f[12], f[16]
        name = data[p + 46:p + 46 + nlen].decode("ascii")
        entries.append((name, method, flags, crc, csize, usize, off))
        p += 46 + nlen + xlen + clen
    return entries, comment_len, eocd + 22 == len(data)


def entry_data(data, e):
    name, method, flags, crc, csize, usize, off = e
    sig, ver, lflags, lmethod, _, _, lcrc, lcsize, lusize, nlen, xlen = struct.unpack_from("<IHHHHHIIIHH", data, off)
    if sig != 0x04034B50:
        raise ValueError("%s: bad local header signature" % name)
    if lmethod != method or (not (lflags & 8) and (lcrc, lcsize, lusize) != (crc, csize, usize)):
        raise ValueError("%s: local header disagrees with the central directory" % name)
    if data[off + 30:off + 30 + nlen].decode("ascii") != name:
        raise ValueError("%s: local name differs" % name)
    start = off + 30 + nlen + xlen
    raw = data[start:start + csize]
    if method == 0:
        out = raw
    elif method == 8:
        out = zlib.decompress(raw, -15)
    else:
        raise ValueError("%s: method %d" % (name, method))
    if len(out) != usize or (zlib.crc32(out) & 0xFFFFFFFF) != crc:
        raise ValueError("%s: size or CRC mismatch" % name)
    return out


# ---------------------------------------------------------------------------------------------
# PNG: a small decoder of 8-bit images (all colour types, no interlace) returning the alpha
# plane, which is all these checks need.

def png_alpha(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    p = 8
    ihdr = None
    idat = bytearray()
    trns = None
    while p + 8 <= len(data):
        length, ctype = struct.unpack_from(">I4s", data, p)
        body = data[p + 8:p + 8 + length]
        if (zlib.crc32(ctype + body) & 0xFFFFFFFF) != struct.unpack_from(">I", data, p + 8 + length)[0]:
            raise ValueError("bad chunk CRC in %r" % ctype)
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"tRNS":
            trns = body
        elif ctype == b"IEND":
            break
        p += 12 + length
    w, h, depth, color, _, _, interlace = ihdr
    if depth != 8:
        raise ValueError("bit depth %d" % depth)
    if interlace:
        raise ValueError("interlaced")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    raw = zlib.decompress(bytes(idat))
    stride = w * channels
    rows = []
    prev = bytearray(stride)
    q = 0
    for _ in range(h):
        ftype = raw[q]
        line = bytearray(raw[q + 1:q + 1 + stride])
        q += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
            elif ftype != 0:
                raise ValueError("bad filter %d" % ftype)
        rows.append(line)
        prev = line
    alpha = []
    for line in rows:
        if color == 6:
            alpha.append(bytes(line[3::4]))
        elif color == 4:
            alpha.append(bytes(line[1::2]))
        elif color == 3 and trns:
            alpha.append(bytes(trns[v] if v < len(trns) else 255 for v in line))
        else:
            alpha.append(bytes([255]) * w)  # grey/RGB tRNS keys are not used by this skin
    return w, h, alpha


def jpeg_info(data):
    """(width, height, baseline) from the frame header."""
    if data[:2] != b"\xff\xd8":
        raise ValueError("not a JPEG")
    p = 2
    while p + 4 <= len(data):
        if data[p] != 0xFF:
            raise ValueError("lost marker sync")
        marker = data[p + 1]
        length = struct.unpack_from(">H", data, p + 2)[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            precision, h, w = struct.unpack_from(">BHH", data, p + 4)
            return w, h, marker == 0xC0 and precision == 8
        p += 2 + length
    raise ValueError("no frame header")


def alpha_rule(name, rule, w, h, alpha, dpi=96):
    """The transparency rule of a picture drawn for dpi: what is one 1x pixel at 96 DPI (the cut
    corners, the soft rim of two) is that many pixels times the scale, rounded up."""
    below = [(x, y) for y in range(h) for x in range(w) if alpha[y][x] < 255]
    corner = -(-dpi // 96)
    rim = -(-2 * dpi // 96)

    def near_corner(p):
        return min(p[0], w - 1 - p[0]) < corner and min(p[1], h - 1 - p[1]) < corner

    corners = [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]
    at = lambda x, y: alpha[y][x]  # noqa: E731
    if rule == "opaque":
        check(not below, "%s: expected opaque, %d pixels have alpha below 255" % (name, len(below)))
    elif rule == "glow":
        soft = [p for p in below if at(*p) > 0]
        check(len(soft) > 0, "%s: expected a soft glow edge (partly transparent pixels), found none" % name)
        check(all(at(*c) < 255 for c in corners), "%s: corners should be transparent" % name)
        check(at(w // 2, h // 2) == 255, "%s: centre alpha %d, expected 255" % (name, at(w // 2, h // 2)))
    elif rule in ("circle", "rounded"):
        check(all(at(*c) == 0 for c in corners),
              "%s: corner alphas %s, expected all 0" % (name, [at(*c) for c in corners]))
        check(at(w // 2, h // 2) == 255, "%s: centre alpha %d, expected 255" % (name, at(w // 2, h // 2)))
        if rule == "circle":
            # the middle of each edge is on the circle: opaque or nearly so, on the outermost pixel
            # at 1x and within as many pixels as the scale at a larger one
            k = corner - 1
            for x, y in ((w // 2, k), (w // 2, h - 1 - k), (k, h // 2), (w - 1 - k, h // 2)):
                check(at(x, y) > 0, "%s: edge middle (%d,%d) is fully transparent" % (name, x, y))
            # points at 45 degrees just outside the circle are transparent
            import math
            r = min(w, h) / 2
            x, y = int(w / 2 + r * 0.80), int(h / 2 + r * 0.80)
            check(at(x, y) == 0, "%s: (%d,%d) outside the circle has alpha %d" % (name, x, y, at(x, y)))
    elif rule == "corners":
        check(all(at(*c) == 0 for c in corners) and all(near_corner(p) for p in below),
              "%s: transparent pixels %s, expected only the four corners (%d x %d pixels each)"
              % (name, sorted(below)[:8], corner, corner))
    elif rule == "corners+soft":
        check(all(at(*c) == 0 for c in corners), "%s: corners should be fully transparent" % name)
        edge = [p for p in below if p not in corners]
        check(edge and all(min(p[0], w - 1 - p[0]) < rim or min(p[1], h - 1 - p[1]) < rim for p in edge),
              "%s: expected a soft edge on the rim (%d pixels) only" % (name, rim))
        check(len([p for p in edge if at(*p) > 0]) > 2 * (w + h) - 8,
              "%s: the rim should be soft all around" % name)
    elif rule == "background":
        check(all(at(*c) == 0 for c in corners), "%s: the surround's corners should be fully transparent" % name)
        transparent = sum(1 for row in alpha for v in row if v == 0)
        check(transparent > w * h // 20, "%s: only %d fully transparent pixels in the surround" % (name, transparent))
        # the pane's edges and the points under the buttons at the picture's scale
        x0, y0, pw, ph = PLACES["pane"]
        x1, y1 = scaled(x0 + pw, dpi), scaled(y0 + ph, dpi)
        x0, y0 = scaled(x0, dpi), scaled(y0, dpi)
        hole = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if at(x, y) != 255]
        check(not hole, "%s: %d pixels under the web pane are not opaque" % (name, len(hole)))
        for x, y in PLACES["under buttons"]:
            x, y = (2 * x + 1) * dpi // 192, (2 * y + 1) * dpi // 192  # the pixel under the 1x pixel's middle
            check(at(x, y) == 255, "%s: (%d,%d) under a button is not opaque" % (name, x, y))
    else:
        raise AssertionError(rule)


def check_layout(name, data, entries):
    check(not data.startswith(b"\xef\xbb\xbf"), "%s: starts with a byte-order mark" % name)
    check(data.startswith(XML_DECL), "%s: does not start with the XML declaration line" % name)
    try:
        data.decode("utf-8", errors="strict")
        ok = True
    except UnicodeDecodeError as e:
        ok = False
        print("  ", e)
    check(ok, "%s: not valid UTF-8" % name)
    lone_lf = data.replace(b"\r\n", b"").count(b"\n")
    lone_cr = data.replace(b"\r\n", b"").count(b"\r")
    check(lone_lf == 0 and lone_cr == 0 and data.endswith(b"\r\n"),
          "%s: line ends: %d bare LF, %d bare CR, ends with CRLF: %s" % (name, lone_lf, lone_cr, data.endswith(b"\r\n")))
    root = ET.fromstring(data)
    check(root.tag == "Window", "%s: root element %s, expected Window" % (name, root.tag))
    names = [el.get("name") for el in root.iter() if el.get("name") and el.tag not in ("Font",)]
    for n in NAMES[name]:
        check(n in names, "%s: no control named %s" % (name, n))
    # every picture a layout names must be in the archive ("\" names the folder separator)
    for el in root.iter():
        for attr in ("bkimage", "normalimage", "hotimage", "pushedimage"):
            v = el.get(attr)
            if v is None:
                continue
            if "file='" in v:
                v = v.split("file='", 1)[1].split("'", 1)[0]
            entry = v.replace("\\", "/")
            check(entry in entries, "%s: %s names %r, which the archive lacks" % (name, attr, entry))


def check_icon(path):
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check((reserved, kind, count) == (0, 1, 6), "game.ico: header %s, expected (0, 1, 6)" % ((reserved, kind, count),))
    for i, size in enumerate((128, 64, 48, 32, 24, 16)):
        bw, bh, _, _, planes, bpp, nbytes, off = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        check((bw, bh, bpp) == (size, size, 32), "game.ico image %d: %dx%d %d bpp, expected %dx%d 32" % (i, bw, bh, bpp, size, size))
        hdr = struct.unpack_from("<IiiHHI", data, off)
        mask_bytes = ((size + 31) // 32) * 4 * size
        check(hdr == (40, size, size * 2, 1, 32, 0) and nbytes == 40 + size * size * 4 + mask_bytes,
              "game.ico image %d: header %s, %d bytes" % (i, hdr, nbytes))


def alpha_like_1x(name, base, w, h, alpha, alpha1x):
    """A 2x variant's alpha averaged over 2 x 2 blocks against the 1x alpha."""
    h1, w1 = len(alpha1x), len(alpha1x[0]) if alpha1x else 0
    if (w, h) != (2 * w1, 2 * h1):
        return
    total = 0
    for y in range(h1):
        a, b = alpha[2 * y], alpha[2 * y + 1]
        for x in range(w1):
            mean = (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) // 4
            total += abs(mean - alpha1x[y][x])
    diff = total / float(w1 * h1)
    check(diff <= MAX_MEAN_ALPHA_DIFFERENCE, "%s: its alpha averaged to 1x differs from %s's by %.2f on average, "
          "expected at most %.1f" % (name, base, diff, MAX_MEAN_ALPHA_DIFFERENCE))


def read_places(skin_dir, skinview):
    login = layout_dump.read_layout([skinview], skin_dir, "login.xml")
    PICTURES["bk.png"] = ("png", login.size[0], login.size[1], "background")
    PICTURES.update(add_variants(PICTURES))
    PLACES["pane"] = layout_dump.pane_rect([skinview], skin_dir)
    # The first link button's top-left pixel, the last one's bottom-right pixel, the middles of the
    # two system buttons.
    links = login.union("btn_gwsy", "btn_zhcz", "btn_kfzx", "btn_wjlt")
    PLACES["under buttons"] = [(links[0], links[1]), (links[2] - 1, links[3] - 1), login.centre("btn_sys_min"),
                               login.centre("btn_sys_close")]


def main(argv):
    skin_dir, zip_path, skinview = argv[1], argv[2], argv[3]
    read_places(skin_dir, skinview)
    data = open(zip_path, "rb").read()
    entries, comment_len, at_end = read_zip(data)
    check(comment_len == 0 and at_end, "archive: comment of %d bytes" % comment_len)
    names = [e[0] for e in entries]
    listed = [l.strip() for l in open(os.path.join(skin_dir, "package.txt"), encoding="utf-8")
              if l.strip() and not l.startswith("#")]
    check(names == listed, "archive: entries %s differ from package.txt %s" % (names, listed))
    expected = set(PICTURES) | set(LAYOUTS) | {"title/"}
    check(set(names) == expected, "archive: unexpected %s, missing %s" % (sorted(set(names) - expected),
                                                                          sorted(expected - set(names))))
    check(all("\\" not in n for n in names), "archive: a name contains a backslash")
    check({e[1] for e in entries if e[0] in LAYOUTS} == {8}, "archive: layouts not all deflated")
    check({e[1] for e in entries if e[0] in PICTURES} == {0}, "archive: pictures not all stored")
    check(all(e[2] & 8 == 0 for e in entries), "archive: an entry uses a data descriptor")
    by_name = {e[0]: e for e in entries}
    alpha_1x = {}
    for name in names:
        if name.endswith("/"):
            continue
        try:
            body = entry_data(data, by_name[name])
        except ValueError as e:
            check(False, "archive: %s" % e)
            continue
        on_disk = open(os.path.join(skin_dir, *name.split("/")), "rb").read()
        check(body == on_disk, "archive: %s differs from the skin folder's file" % name)
        if name in LAYOUTS:
            check_layout(name, body, set(names))
            continue
        fmt, w, h, rule, dpi, base = PICTURES[name]
        if fmt == "jpeg":
            jw, jh, baseline = jpeg_info(body)
            check((jw, jh) == (w, h), "%s: %dx%d, expected %dx%d" % (name, jw, jh, w, h))
            check(baseline, "%s: not a baseline JPEG" % name)
            continue
        try:
            pw, ph, alpha = png_alpha(body)
        except ValueError as e:
            check(False, "%s: %s" % (name, e))
            continue
        check((pw, ph) == (w, h), "%s: %dx%d, expected %dx%d" % (name, pw, ph, w, h))
        if (pw, ph) == (w, h):
            alpha_rule(name, rule, w, h, alpha, dpi)
        if dpi == 96:
            alpha_1x[name] = alpha
        elif dpi == 192 and base in alpha_1x:
            alpha_like_1x(name, base, pw, ph, alpha, alpha_1x[base])
    check_icon(os.path.join(skin_dir, "game.ico"))
    print("%d passed, %d failed" % (passed[0], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
