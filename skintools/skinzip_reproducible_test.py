#!/usr/bin/python3
"""Builds the skin archive twice into a temporary folder and compares both with the build's
archive: the archive must be the same bytes whenever the skin folder is the same.

    skinzip_reproducible_test.py SKINZIP_TOOL SKIN_DIR BUILT_ZIP
"""
import os
import subprocess
import sys
import tempfile


def main(argv):
    tool, skin_dir, built = argv[1:4]
    with tempfile.TemporaryDirectory() as tmp:
        outs = []
        for i in range(2):
            out = os.path.join(tmp, "skin%d.zip" % i)
            subprocess.run([sys.executable, tool, skin_dir, os.path.join(skin_dir, "package.txt"), out], check=True)
            outs.append(open(out, "rb").read())
    ref = open(built, "rb").read()
    ok = outs[0] == outs[1] == ref
    if not ok:
        print("FAIL: archive bytes differ: sizes %d, %d, built %d" % (len(outs[0]), len(outs[1]), len(ref)))
    print("%d passed, %d failed" % (1 if ok else 0, 0 if ok else 1))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
