#!/usr/bin/python3
"""The skinning manual (docs/skinning.md) against what the toolkit and the launcher know, as
skincheck --reference lists it from their own tables:

    manual_test.py SKINCHECK MANUAL SKINTOOLS_DIR

- the attribute table (Element, Attribute, Syntax) and the picture descriptor's keys (Key,
  Syntax) against the attributes the layout builder applies;
- the elements table against the elements the builder creates;
- the table of needed names (Layout, Name, Element) against the launcher's (skin/layout_names.h);
- the tables of skincheck's message codes against the codes skincheck's sources give.
Neither side may name what the other lacks; a failure names each difference.
"""
import re
import subprocess
import sys
import unittest

SKINCHECK, MANUAL, SOURCES = sys.argv[1:4]


def tables(text):
    """Each Markdown table of the text as (header cells, rows of cells), backticks taken off."""
    out, lines = [], text.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].startswith("|") and i + 1 < len(lines) and re.match(r"^\|[-| ]+\|$", lines[i + 1]):
            def cells(line):
                return [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
            header, rows = cells(lines[i]), []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(cells(lines[i]))
                i += 1
            out.append((header, rows))
        else:
            i += 1
    return out


def reference():
    out = subprocess.run([SKINCHECK, "--reference"], stdout=subprocess.PIPE, check=True, timeout=60).stdout
    got = {"attribute": set(), "element": set(), "needed": set()}
    for line in out.decode("utf-8").splitlines():
        kind, rest = line.split(" ", 1)
        got[kind].add(tuple(rest.split(" ")))
    return got


def source_codes():
    """The codes skincheck's sources give a problem, by the forms they are written in."""
    text = ""
    for name in ("check.cpp", "value_check.cpp", "skincheck_main.cpp", "report.cpp"):
        with open("%s/%s" % (SOURCES, name), encoding="utf-8") as f:
            text += f.read()
    patterns = [r'Severity::\w+, "([a-z0-9-]+)"', r'return "([a-z0-9-]+)";', r'problemRule = "([a-z0-9-]+)"',
                r'add\("([a-z0-9-]+)"', r'(?i)add\([^,()"]+, "([a-z0-9-]+)"', r'\{"([a-z0-9-]+)", ',
                r'\[([a-z0-9-]+)\]\\n']
    codes = set()
    for p in patterns:
        codes |= set(re.findall(p, text))
    return codes


class Manual(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(MANUAL, encoding="utf-8") as f:
            cls.tables = tables(f.read())
        cls.ref = reference()

    def table(self, *columns):
        found = [rows for header, rows in self.tables if header[:len(columns)] == list(columns)]
        self.assertTrue(found, "the manual has a table headed %s" % " | ".join(columns))
        return [r for rows in found for r in rows]

    def assert_same(self, manual, toolkit, what):
        self.assertEqual(sorted(manual - toolkit), [], "%s the manual names but the toolkit lacks" % what)
        self.assertEqual(sorted(toolkit - manual), [], "%s the toolkit knows but the manual lacks" % what)

    def test_attributes(self):
        manual = {(r[0], r[1], r[2]) for r in self.table("Element", "Attribute", "Syntax")}
        manual |= {("image", r[0], r[1]) for r in self.table("Key", "Syntax")}
        self.assert_same(manual, self.ref["attribute"], "attributes (element, name, syntax)")

    def test_elements(self):
        manual = {(r[0],) for r in self.table("Element", "Class")}
        self.assert_same(manual, self.ref["element"], "elements")

    def test_needed_names(self):
        manual = {(r[0], r[1], r[2]) for r in self.table("Layout", "Name", "Element")}
        self.assert_same(manual, self.ref["needed"], "needed names (layout, name, element)")

    def test_message_codes(self):
        manual = {r[0] for r in self.table("Code", "What is wrong")}
        self.assert_same(manual, source_codes(), "message codes")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
