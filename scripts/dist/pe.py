#!/usr/bin/python3
"""Reads what the release checks need from a 32-bit PE file, by offset from its bytes: the
header fields that carry dates and checksums, the resources and the version record's strings.

    pe.py resource FILE TYPE NAME OUT     writes the resource's bytes (first language) to OUT
    pe.py version FILE                    prints the version record's strings, one "Key: value" a line
    pe.py header FILE                     prints the link time stamp, the checksum, the certificate table

TYPE and NAME are strings ("ZIPRES") or numbers ("129"). Exit code 0, 1 when the file is not
a PE file or lacks what was asked for.
"""
import struct
import sys

IMAGE_DIRECTORY_RESOURCE = 2
IMAGE_DIRECTORY_SECURITY = 4
RT_VERSION = 16


class PeError(Exception):
    pass


def scratch_exe():
    """The smallest 32-bit Windows program signing takes: the headers, one code section with a
    single `ret`. make dist signs it before the build, to try the key, certificate and password."""
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)  # e_lfanew: the PE header follows
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x0102)  # i386, one section, executable
    opt = bytearray(0xE0)
    # PE32: linker 1.0, code size, no data, entry point, code base, data base, image base.
    struct.pack_into("<HBBIIIIIII", opt, 0, 0x10B, 1, 0, 0x200, 0, 0, 0x1000, 0x1000, 0x1000, 0x400000)
    struct.pack_into("<II", opt, 32, 0x1000, 0x200)  # section and file alignment
    struct.pack_into("<HHHHHH", opt, 40, 4, 0, 0, 0, 4, 0)  # system, image and subsystem versions
    struct.pack_into("<IIII", opt, 52, 0, 0x2000, 0x200, 0)  # image size, header size, checksum
    struct.pack_into("<HH", opt, 68, 2, 0)  # the Windows GUI subsystem
    struct.pack_into("<IIIIII", opt, 72, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)  # stack, heap, 16 directories
    section = bytearray(40)
    section[0:5] = b".text"
    struct.pack_into("<IIIIIIHHI", section, 8, 0x1000, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x60000020)
    head = bytes(dos) + b"PE\0\0" + coff + bytes(opt) + bytes(section)
    return head + bytes(0x200 - len(head)) + b"\xC3" + bytes(0x1FF)


def _u16(data, off):
    if off < 0 or off + 2 > len(data):
        raise PeError("read of 2 bytes at %d passes the end (%d bytes)" % (off, len(data)))
    return struct.unpack_from("<H", data, off)[0]


def _u32(data, off):
    if off < 0 or off + 4 > len(data):
        raise PeError("read of 4 bytes at %d passes the end (%d bytes)" % (off, len(data)))
    return struct.unpack_from("<I", data, off)[0]


class PeFile:
    def __init__(self, data):
        self.data = bytes(data)
        d = self.data
        if _u16(d, 0) != 0x5A4D:
            raise PeError("no MZ header")
        self.pe = _u32(d, 0x3C)
        if _u32(d, self.pe) != 0x00004550:
            raise PeError("no PE signature at %d" % self.pe)
        coff = self.pe + 4
        self.sections_count = _u16(d, coff + 2)
        self.timestamp_offset = coff + 4
        self.timestamp = _u32(d, self.timestamp_offset)
        opt_size = _u16(d, coff + 16)
        self.opt = coff + 20
        magic = _u16(d, self.opt)
        if magic != 0x10B:
            raise PeError("not a PE32 optional header (magic %#x)" % magic)
        self.checksum_offset = self.opt + 64
        self.checksum = _u32(d, self.checksum_offset)
        dir_count = _u32(d, self.opt + 92)
        self.dirs_offset = self.opt + 96
        self.dirs = []
        for i in range(min(dir_count, 16)):
            self.dirs.append((_u32(d, self.dirs_offset + 8 * i), _u32(d, self.dirs_offset + 8 * i + 4)))
        self.sections = []
        sec = self.opt + opt_size
        for i in range(self.sections_count):
            base = sec + 40 * i
            if base + 40 > len(d):
                raise PeError("section table passes the end")
            name = d[base:base + 8].rstrip(b"\0").decode("latin-1")
            vsize, vaddr, rsize, roff = struct.unpack_from("<IIII", d, base + 8)
            self.sections.append((name, vaddr, max(vsize, rsize), roff, rsize))

    def directory(self, index):
        return self.dirs[index] if index < len(self.dirs) else (0, 0)

    def offset_of(self, rva, size=0):
        for name, vaddr, vsize, roff, rsize in self.sections:
            if vaddr <= rva and rva + size <= vaddr + vsize:
                if rva + size - vaddr > rsize:
                    raise PeError("RVA %#x (+%d) lies past the raw data of %s" % (rva, size, name))
                return roff + (rva - vaddr)
        raise PeError("RVA %#x (+%d) lies in no section" % (rva, size))

    # ------------------------------------------------------------------ resources

    def _res_name(self, base, field):
        if field & 0x80000000:
            off = base + (field & 0x7FFFFFFF)
            n = _u16(self.data, off)
            end = off + 2 + 2 * n
            if end > len(self.data):
                raise PeError("resource name passes the end")
            return self.data[off + 2:end].decode("utf-16-le")
        return field

    def _res_entries(self, base, table):
        d = self.data
        count = _u16(d, table + 12) + _u16(d, table + 14)
        out = []
        for i in range(count):
            e = table + 16 + 8 * i
            out.append((self._res_name(base, _u32(d, e)), _u32(d, e + 4)))
        return out

    def resources(self):
        """{(type, name, language): bytes}; types and names are ints or strings."""
        rva, size = self.directory(IMAGE_DIRECTORY_RESOURCE)
        if not rva:
            return {}
        base = self.offset_of(rva, size)
        out = {}
        for rtype, t in self._res_entries(base, base):
            if not t & 0x80000000:
                raise PeError("resource type %r is no directory" % (rtype,))
            for rname, n in self._res_entries(base, base + (t & 0x7FFFFFFF)):
                if not n & 0x80000000:
                    raise PeError("resource %r/%r is no directory" % (rtype, rname))
                for lang, leaf in self._res_entries(base, base + (n & 0x7FFFFFFF)):
                    if leaf & 0x80000000:
                        raise PeError("resource %r/%r/%r is a directory" % (rtype, rname, lang))
                    entry = base + leaf
                    data_rva, data_size = _u32(self.data, entry), _u32(self.data, entry + 4)
                    off = self.offset_of(data_rva, data_size)
                    out[(rtype, rname, lang)] = self.data[off:off + data_size]
        return out

    def resource(self, rtype, rname):
        """The bytes of the resource (its first language), or None."""
        for (t, n, lang), data in sorted(self.resources().items(), key=lambda kv: str(kv[0])):
            if _same(t, rtype) and _same(n, rname):
                return data
        return None

    def resource_directory_timestamp(self):
        rva, size = self.directory(IMAGE_DIRECTORY_RESOURCE)
        return _u32(self.data, self.offset_of(rva, size) + 4) if rva else None

    def version_strings(self):
        data = self.resource(RT_VERSION, 1)
        if data is None:
            raise PeError("no version record")
        return parse_version_strings(data)


def _same(a, b):
    if isinstance(a, int) or isinstance(b, int):
        return str(a) == str(b)
    return a.upper() == b.upper()


def _version_block(data, off):
    """One block of a version record: (key, value bytes, children, end)."""
    length = _u16(data, off)
    value_length = _u16(data, off + 2)
    vtype = _u16(data, off + 4)
    end = off + length
    if length < 6 or end > len(data):
        raise PeError("version block at %d: length %d passes the end" % (off, length))
    pos = off + 6
    key = []
    while True:
        c = _u16(data, pos)
        pos += 2
        if c == 0:
            break
        key.append(chr(c))
    pos = (pos + 3) & ~3
    value_bytes = value_length * 2 if vtype == 1 else value_length
    value = data[pos:min(pos + value_bytes, end)]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos + 6 <= end:
        child = _version_block(data, pos)
        children.append(child)
        pos = (child[3] + 3) & ~3
    return "".join(key), value, children, end


def parse_version_strings(data):
    """{key: text} of every StringTable of the record."""
    key, value, children, end = _version_block(data, 0)
    if key != "VS_VERSION_INFO":
        raise PeError("version record starts with %r" % key)
    out = {}
    for ckey, cvalue, tables, cend in children:
        if ckey != "StringFileInfo":
            continue
        for tkey, tvalue, strings, tend in tables:
            for skey, svalue, _, _ in strings:
                out[skey] = svalue.decode("utf-16-le").rstrip("\0")
    return out


def _name_arg(text):
    return int(text) if text.isdigit() else text


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    cmd, path = argv[1], argv[2]
    try:
        pe = PeFile(open(path, "rb").read())
        if cmd == "resource" and len(argv) == 6:
            data = pe.resource(_name_arg(argv[3]), _name_arg(argv[4]))
            if data is None:
                print("pe.py: %s has no resource %s/%s" % (path, argv[3], argv[4]), file=sys.stderr)
                return 1
            open(argv[5], "wb").write(data)
        elif cmd == "version" and len(argv) == 3:
            for k, v in pe.version_strings().items():
                print("%s: %s" % (k, v))
        elif cmd == "header" and len(argv) == 3:
            print("link time stamp: %d" % pe.timestamp)
            print("resource directory time stamp: %s" % pe.resource_directory_timestamp())
            print("checksum: %#010x" % pe.checksum)
            print("certificate table: offset %d, %d bytes" % pe.directory(IMAGE_DIRECTORY_SECURITY))
        else:
            raise SystemExit(__doc__)
    except (OSError, PeError) as e:
        print("pe.py: %s: %s" % (path, e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
