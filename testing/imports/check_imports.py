#!/usr/bin/python3
"""Checks that an exe starts on the oldest Windows it is made for, from its bytes:

    check_imports.py EXE LIST [--target 5.0]

Reads the exe's import table by offset (with the release checks' PE reader, scripts/dist/pe.py)
and compares every imported function with LIST (testing/imports/imports.txt: DLL, function, the
first Windows version that has it). An import that LIST lacks, or whose version is above the
target, fails with its DLL and name. The header must ask for no newer subsystem than the target
(Windows refuses to start an exe whose subsystem version is above its own), and the exe must be
stripped, as the shipped one is. Exit code 0 when all holds, 1 otherwise, 2 for a list that
cannot be read.
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "dist"))
import pe  # noqa: E402

IMAGE_DIRECTORY_IMPORT = 1
IMAGE_DIRECTORY_DELAY_IMPORT = 13
IMAGE_ORDINAL_FLAG32 = 0x80000000
MAX_NAME = 512

WINDOWS_NAMES = {(5, 0): "Windows 2000", (5, 1): "Windows XP", (5, 2): "Windows Server 2003",
                 (6, 0): "Windows Vista", (6, 1): "Windows 7", (6, 2): "Windows 8", (6, 3): "Windows 8.1",
                 (10, 0): "Windows 10"}

LINE = re.compile(r"^(\S+)\s+(\S+)\s+(\d+)\.(\d+)\s*(#.*)?$")


def version_text(v):
    name = WINDOWS_NAMES.get(v)
    return "%d.%d" % v + (" (%s)" % name if name else "")


def read_list(path):
    """{(dll in lower case, function): (version, line number, note)}; raises ValueError on a bad
    line."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.strip()
            if not text or text.startswith("#"):
                continue
            m = LINE.match(text)
            if not m:
                raise ValueError("%s:%d: not 'DLL function version [# note]': %r" % (path, number, text))
            key = (m.group(1).lower(), m.group(2))
            if key in entries:
                raise ValueError("%s:%d: %s %s is listed already on line %d"
                                 % (path, number, m.group(1), m.group(2), entries[key][1]))
            entries[key] = ((int(m.group(3)), int(m.group(4))), number, (m.group(5) or "#")[1:].strip())
    return entries


def _u32(image, off):
    return pe._u32(image.data, off)


def _ascii(image, rva):
    off = image.offset_of(rva, 1)
    end = image.data.find(b"\0", off, off + MAX_NAME)
    if end < 0:
        raise pe.PeError("name at RVA %#x has no end within %d bytes" % (rva, MAX_NAME))
    return image.data[off:end].decode("latin-1")


def imports(image):
    """[(dll, function)] in the order of the import table; an import by ordinal is "#N"."""
    rva, size = image.directory(IMAGE_DIRECTORY_IMPORT)
    out = []
    if not rva:
        return out
    desc = image.offset_of(rva, 20)
    for i in range(4096):
        d = desc + 20 * i
        lookup, name_rva, first_thunk = _u32(image, d), _u32(image, d + 12), _u32(image, d + 16)
        if lookup == 0 and name_rva == 0 and first_thunk == 0:
            return out
        dll = _ascii(image, name_rva)
        thunks = image.offset_of(lookup or first_thunk, 4)
        for j in range(65536):
            entry = _u32(image, thunks + 4 * j)
            if entry == 0:
                break
            if entry & IMAGE_ORDINAL_FLAG32:
                out.append((dll, "#%d" % (entry & 0xFFFF)))
            else:
                out.append((dll, _ascii(image, entry + 2)))  # past the hint
        else:
            raise pe.PeError("the imports of %s have no end" % dll)
    raise pe.PeError("the import table has no end")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("exe")
    ap.add_argument("list")
    ap.add_argument("--target", default="5.0", help="the oldest Windows version the exe is made for")
    args = ap.parse_args(argv[1:])
    target = tuple(int(x) for x in args.target.split("."))
    try:
        listed = read_list(args.list)
    except (OSError, ValueError) as e:
        print("cannot read the list: %s" % e)
        return 2

    with open(args.exe, "rb") as f:
        image = pe.PeFile(f.read())
    failures = []
    found = imports(image)
    for dll, name in found:
        entry = listed.get((dll.lower(), name))
        if entry is None:
            failures.append("%s %s: not on the list %s; look up the first Windows version that has it and "
                            "add it there" % (dll, name, args.list))
        elif entry[0] > target:
            failures.append("%s %s: needs %s (%s, line %d%s), but the exe is made for %s and later; "
                            "load it with GetProcAddress" % (dll, name, version_text(entry[0]), args.list,
                                                             entry[1], ": " + entry[2] if entry[2] else "",
                                                             version_text(target)))

    opt = image.opt
    for what, off in (("subsystem", 48), ("operating system", 40)):
        v = (pe._u16(image.data, opt + off), pe._u16(image.data, opt + off + 2))
        if v > target:
            failures.append("the header asks for %s version %d.%d, above %s" % (what, v[0], v[1],
                                                                                version_text(target)))
    if image.directory(IMAGE_DIRECTORY_DELAY_IMPORT)[0]:
        failures.append("the exe has delay-loaded imports, which this check does not read")
    coff = image.pe + 4
    symbols = (_u32(image, coff + 8), _u32(image, coff + 12))
    if symbols != (0, 0):
        failures.append("the exe carries a symbol table (at %#x, %d symbols): not stripped as the shipped "
                        "exe is" % symbols)

    dlls = sorted(set(dll.lower() for dll, _ in found))
    print("%s: %d imports from %d DLLs (%s)" % (args.exe, len(found), len(dlls), ", ".join(dlls)))
    for line in failures:
        print("FAIL " + line)
    if failures:
        print("%d problems; the exe is made for %s and later" % (len(failures), version_text(target)))
        return 1
    print("every import is on the list and in %s" % version_text(target))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except pe.PeError as e:
        print("not a readable PE file: %s" % e)
        sys.exit(1)
