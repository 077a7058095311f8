#!/usr/bin/python3
"""Rebuilds the skin-archive test fixtures and the fuzz seed corpus.

Real writers make the fixtures from the plain files under src/ (the tests compare every read
with those files): Python's zipfile to a seekable file and to a pipe (data descriptors), and
Info-ZIP's zip to a file and to a pipe (data descriptors). Dates are fixed, so a rerun gives the
same bytes with the same writer versions.

    /usr/bin/python3 toolkit/archive/testdata/make_fixtures.py
"""
import io
import os
import struct
import subprocess
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, 'src')
CORPUS = os.path.join(HERE, '..', 'fuzz_corpus')
DATE = (2020, 1, 1, 0, 0, 0)
ENV = dict(os.environ, TZ='UTC')  # Info-ZIP stores local time: the same bytes in every time zone

# Plain files, in archive order: (entry name, deflated?).
FILES = [
    ('login.xml', True),
    ('GameWnd.xml', True),
    ('TipWnd.xml', False),
    ('title/', False),
    ('title/bk.jpg', False),
    ('title/btn_close_nor.png', True),
]


def write_sources():
    os.makedirs(os.path.join(SRC, 'title'), exist_ok=True)
    rows = ''.join('    <Button name="b%d" width="60" height="28" />\r\n' % i for i in range(60))
    contents = {
        'login.xml': '<?xml version="1.0" encoding="utf-8"?>\r\n<Window size="1096,640">\r\n'
                     '  <VerticalLayout>\r\n' + rows + '  </VerticalLayout>\r\n</Window>\r\n',
        'GameWnd.xml': '<?xml version="1.0" encoding="utf-8"?>\r\n<Window size="1000,600" sizebox="4,4,4,4">\r\n'
                       + rows.replace('Button', 'Label') + '</Window>\r\n',
        'TipWnd.xml': '<Window size="160,30" roundcorner="2,2"></Window>\r\n',
    }
    for name, text in contents.items():
        with open(os.path.join(SRC, name), 'wb') as f:
            f.write(text.encode('utf-8'))
    # Picture-like binary data: every byte value, some of it repetitive.
    with open(os.path.join(SRC, 'title', 'bk.jpg'), 'wb') as f:
        f.write(b'\xff\xd8\xff\xe0' + bytes(range(256)) + b'\x00' * 64 + b'\xff\xd9')
    with open(os.path.join(SRC, 'title', 'btn_close_nor.png'), 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + bytes((i * 7) & 0xff for i in range(600)))


def source_bytes(name):
    if name.endswith('/'):
        return b''
    with open(os.path.join(SRC, name), 'rb') as f:
        return f.read()


class Unseekable(io.RawIOBase):
    """A write-only stream without seek or tell: zipfile then writes data descriptors."""

    def __init__(self):
        self.buf = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buf += b
        return len(b)


def python_zip(target, extras):
    z = zipfile.ZipFile(target, 'w')
    for name, deflated in FILES:
        info = zipfile.ZipInfo(name, DATE)
        info.compress_type = zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED
        if name.endswith('/'):
            info.external_attr = 0o40755 << 16 | 0x10
        z.writestr(info, source_bytes(name))
    for name, data, deflated in extras:
        info = zipfile.ZipInfo(name, DATE)
        info.compress_type = zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED
        z.writestr(info, data)
    z.close()


def info_zip(out, stream):
    for root, dirs, files in os.walk(SRC):
        for n in dirs + files:
            os.utime(os.path.join(root, n), (1577836800, 1577836800))
    names = [n for n, _ in FILES]
    args = ['zip', '-X', '-q', '-n', '.jpg']
    if stream:
        data = subprocess.run(args + ['-'] + names, cwd=SRC, env=ENV, check=True, stdout=subprocess.PIPE).stdout
        with open(out, 'wb') as f:
            f.write(data)
    else:
        if os.path.exists(out):
            os.remove(out)
        subprocess.run(args + [out] + names, cwd=SRC, env=ENV, check=True)


def hand_zip(entries):
    """A minimal archive writer for the seed corpus: (name, data, method, flags)."""
    local = bytearray()
    central = bytearray()
    for name, data, method, flags in entries:
        name = name.encode()
        crc = zlib.crc32(data)
        body = data if method == 0 else zlib.compress(data, 9)[2:-4]
        offset = len(local)
        sizes = (0, 0, 0) if flags & 8 else (crc, len(body), len(data))
        local += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, method, 0, 0x5021, *sizes, len(name), 0)
        local += name + body
        if flags & 8:
            local += struct.pack('<IIII', 0x08074b50, crc, len(body), len(data))
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, flags, method, 0, 0x5021,
                               crc, len(body), len(data), len(name), 0, 0, 0, 0, 0, offset)
        central += name
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return bytes(local + central + end)


def write_corpus():
    os.makedirs(CORPUS, exist_ok=True)
    seeds = {
        'empty_archive.zip': hand_zip([]),
        'stored.zip': hand_zip([('TipWnd.xml', b'<Window size="160,30"/>', 0, 0)]),
        'deflated.zip': hand_zip([('login.xml', b'<Window>' + b'<Control/>' * 8 + b'</Window>', 8, 0),
                                  ('title/', b'', 0, 0)]),
        'descriptor.zip': hand_zip([('title/bk.jpg', b'\xff\xd8' + b'\x00' * 20 + b'\xff\xd9', 8, 8),
                                    ('GameWnd.xml', b'<Window/>', 0, 8)]),
        'encrypted.zip': hand_zip([('a', b'abc', 0, 1)]),
        'unknown_method.zip': hand_zip([('a', b'abc', 12, 0)]),
    }
    good = seeds['deflated.zip']
    seeds['truncated.zip'] = good[:len(good) - 30]
    bad_crc = bytearray(good)
    bad_crc[14] ^= 1
    seeds['bad_local_crc.zip'] = bytes(bad_crc)
    seeds['not_a_zip.bin'] = b'PK\x05\x06' + b'\xff' * 18
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), 'wb') as f:
            f.write(data)


def main():
    write_sources()
    extras = [
        ('dup.txt', b'first', True),     # two entries of one name: the first one is found
        ('DUP.TXT', b'second', False),
        ('odd\\name.txt', b'stored with a backslash', False),
        ('LOGO.PNG', b'upper-case entry name', False),
        ('Empty.xml', b'', False),
    ]
    with open(os.path.join(HERE, 'python.zip'), 'wb') as f:
        python_zip(f, extras)
    stream = Unseekable()
    python_zip(stream, [])
    with open(os.path.join(HERE, 'python_stream.zip'), 'wb') as f:
        f.write(stream.buf)
    info_zip(os.path.join(HERE, 'infozip.zip'), stream=False)
    info_zip(os.path.join(HERE, 'infozip_stream.zip'), stream=True)
    write_corpus()


if __name__ == '__main__':
    main()
