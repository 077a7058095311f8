#!/usr/bin/python3
"""Builds the launcher's skin archive from the skin folder.

    skinzip.py SKIN_DIR LIST_FILE OUTPUT

LIST_FILE names the entries in archive order (see skin/package.txt). LIST_FILE "-" packs a
folder without package list in skinpack's order: its .xml files first, then its .png, .jpg and
.jpeg files (any letter case), each group in byte order of the names, with a folder entry before
a folder's first file. The archive is byte-for-byte reproducible: every entry carries the same
DOS timestamp, the order is the list's order, names use "/" as folder separator, pictures are
stored (method 0), layout files are deflated (method 8), there are no extra fields, no data
descriptors and no archive comment.

This file is the packing rule: the build packs skin.zip with it, and skinpack's writer
(skin_source.cpp) is held to its bytes by tools_test.py. The output is written to a temporary
file and renamed, so a build that is interrupted never leaves a half-written archive behind.
"""
import os
import struct
import sys
import zlib

# 2024-01-01 00:00:00 in MS-DOS date/time form.
DOS_TIME = 0
DOS_DATE = ((2024 - 1980) << 9) | (1 << 5) | 1

DEFLATED_SUFFIXES = (".xml",)


def read_list(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if "\\" in line or line.startswith("/") or ".." in line.split("/"):
                raise SystemExit("skinzip: bad entry name %r" % line)
            if line in names:
                raise SystemExit("skinzip: duplicate entry %r" % line)
            names.append(line)
    return names


SKIN_SUFFIXES = {"layout": (".xml",), "picture": (".png", ".jpg", ".jpeg")}


def list_folder(skin_dir):
    """The entries of a folder without package list, in skinpack's order."""
    groups = {"layout": [], "picture": []}
    for root, dirs, files in os.walk(skin_dir):
        dirs.sort()
        for f in files:
            path = os.path.join(root, f)
            if not os.path.isfile(path):
                continue
            rel = os.path.relpath(path, skin_dir).replace(os.sep, "/")
            for group, suffixes in SKIN_SUFFIXES.items():
                if rel.lower().endswith(suffixes):
                    groups[group].append(rel)
    names, folders = [], set()
    for group in ("layout", "picture"):
        # Byte order of the UTF-8 names, as skinpack sorts them.
        for name in sorted(groups[group], key=lambda n: n.encode("utf-8", "surrogateescape")):
            parts = name.split("/")
            for i in range(1, len(parts)):
                folder = "/".join(parts[:i]) + "/"
                if folder not in folders:
                    folders.add(folder)
                    names.append(folder)
            names.append(name)
    return names


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_DEFAULT_STRATEGY)
    return c.compress(data) + c.flush()


def build(skin_dir, names):
    out = bytearray()
    central = bytearray()
    for name in names:
        is_dir = name.endswith("/")
        if is_dir:
            data = b""
        else:
            with open(os.path.join(skin_dir, *name.split("/")), "rb") as f:
                data = f.read()
        if not is_dir and name.lower().endswith(DEFLATED_SUFFIXES):
            method, payload, version = 8, deflate(data), 20
        else:
            method, payload, version = 0, data, 10 if not is_dir else 20
        crc = zlib.crc32(data) & 0xFFFFFFFF
        try:
            raw = name.encode("ascii")
        except UnicodeEncodeError:
            raise SystemExit("skinzip: entry name %r is not ASCII" % name)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, method, DOS_TIME, DOS_DATE,
                           crc, len(payload), len(data), len(raw), 0)
        out += raw
        out += payload
        ext_attr = 0x10 if is_dir else 0x20  # MS-DOS directory / archive attribute
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, version, 0, method,
                               DOS_TIME, DOS_DATE, crc, len(payload), len(data), len(raw),
                               0, 0, 0, 0, ext_attr, offset)
        central += raw
    cd_offset = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(names), len(names), len(central),
                       cd_offset, 0)
    return bytes(out)


def main(argv):
    args = argv[1:]
    if len(args) != 3:
        raise SystemExit(__doc__)
    skin_dir, list_file, output = args
    names = list_folder(skin_dir) if list_file == "-" else read_list(list_file)
    data = build(skin_dir, names)
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
