#!/usr/bin/python3
"""The C++ files of the tree keep the formatting of .clang-format:

    format_test.py SOURCE_DIR     exit code 1 and one line per file that clang-format would change,
                                  with the first lines it would change; 77 when the clang-format on
                                  the PATH is not the version the rule is written for

Every .cpp and .h file that git tracks is checked, the product's and the tests' alike. The rule
was measured against the tree with clang-format 14 (Debian 12): another major version lays some
constructs out differently with the same options, so it is not asked (the test is skipped, and
says so).
"""
import os
import re
import subprocess
import sys

RULE_VERSION = 14  # the clang-format major version .clang-format is written for
SKIP = 77


def clang_format_major(exe):
    try:
        out = subprocess.run([exe, "--version"], capture_output=True, text=True, timeout=30).stdout
    except OSError:
        return None
    m = re.search(r"version (\d+)\.", out)
    return int(m.group(1)) if m else None


def main():
    root = os.path.abspath(sys.argv[1])
    exe = "clang-format"
    major = clang_format_major(exe)
    if major != RULE_VERSION:
        print("skipped: clang-format %s on the PATH; the rule is written for version %d" %
              (major if major is not None else "missing", RULE_VERSION))
        return SKIP
    files = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"], capture_output=True, text=True,
                           check=True).stdout.split()
    bad = 0
    for rel in files:
        path = os.path.join(root, rel)
        with open(path, "rb") as f:
            before = f.read()
        after = subprocess.run([exe, "--style=file", "--assume-filename=" + path], input=before,
                               capture_output=True, check=True).stdout
        if after == before:
            continue
        bad += 1
        old, new = before.decode("utf-8", "replace").split("\n"), after.decode("utf-8", "replace").split("\n")
        line = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b), min(len(old), len(new)))
        print("%s:%d: not as .clang-format lays it out\n    actual:   %s\n    expected: %s" %
              (rel, line + 1, old[line] if line < len(old) else "", new[line] if line < len(new) else ""))
    print("%d of %d files as .clang-format lays them out" % (len(files) - bad, len(files)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
