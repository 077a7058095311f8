#!/usr/bin/python3
"""Runs skinpack, skincheck and skinview on the shipped skin and on broken skins made here.

    tools_test.py TOOLS_DIR EXE_SUFFIX SKIN_DIR SKIN_ZIP WORK_DIR [RUNNER...]

RUNNER (e.g. scripts/wine/winerun) is put in front of every tool; EXE_SUFFIX is ".exe" or "".
"""
import io
import os
import queue
import shutil
import subprocess
import sys
import threading
import time
import unittest

from PIL import Image

TOOLS, SUFFIX, SKIN, SKIN_ZIP, WORK = sys.argv[1:6]
# The build's archive tool, beside this file: the packing rule that skinpack follows.
SKINZIP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "skinzip.py")
RUNNER = sys.argv[6:]
WINDOWS = SUFFIX == ".exe"


def run(tool, *args):
    p = subprocess.run(RUNNER + [os.path.join(TOOLS, tool + SUFFIX)] + list(args),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8", "replace")


def expected_game(W, H):
    """The placement column of the game window's layout table for a W x H window."""
    rows = [("VerticalLayout", "-", 0, 0, W, H, 1),
            ("HorizontalLayout", "-", 0, 0, W, 34, 1),
            ("VerticalLayout", "-", 0, 0, W - 440, 34, 1),
            ("Label", "-", 4, 3, 28, 28, 1),
            ("Label", "label_title", 40, 0, 200, 34, 1),
            ("VerticalLayout", "-", W - 440, 0, 310, 34, 1)]
    for i, name in enumerate(["option_cz", "option_gw", "option_lt", "option_kf", "option_set"]):
        rows.append(("Button", name, W - 440 + 60 * i, 3, 60, 28, 1))
    rows.append(("VerticalLayout", "-", W - 130, 0, 130, 34, 1))
    rows += [("Button", "btn_hide", W - 116, 3, 29, 28, 1),
             ("Button", "btn_sys_min", W - 87, 3, 29, 28, 1),
             ("Button", "btn_sys_max", W - 58, 3, 29, 28, 1),
             ("Button", "btn_sys_restore", W - 58, 3, 29, 28, 0),
             ("Button", "btn_sys_close", W - 29, 3, 29, 28, 1),
             ("HorizontalLayout", "-", 0, 34, W, H - 36, 1),
             ("Control", "-", 0, 34, 2, H - 36, 1),
             ("WebBrowser", "web", 2, 34, W - 4, H - 36, 1),
             ("Control", "-", W - 2, 34, 2, H - 36, 1),
             ("Control", "-", 0, H - 2, W, 2, 1)]
    return dump_text(W, H, rows)


def dump_text(W, H, rows):
    return "Window %d %d\n" % (W, H) + "".join(" ".join(str(v) for v in r) + "\n" for r in rows)


EXPECTED_LOGIN = dump_text(996, 681, [
    ("VerticalLayout", "-", 0, 0, 996, 681, 1),
    ("Button", "btn_gwsy", 298, 128, 130, 43, 1),
    ("Button", "btn_zhcz", 428, 128, 130, 43, 1),
    ("Button", "btn_kfzx", 558, 128, 130, 43, 1),
    ("Button", "btn_wjlt", 688, 128, 130, 43, 1),
    ("Button", "btn_sys_min", 836, 136, 32, 32, 1),
    ("Button", "btn_sys_close", 846, 103, 35, 35, 1)])
EXPECTED_WEB = dump_text(516, 320, [("VerticalLayout", "-", 0, 0, 516, 320, 1),
                                    ("WebBrowser", "web", 0, 0, 516, 320, 1)])
EXPECTED_TIP = dump_text(160, 30, [("VerticalLayout", "bk", 0, 0, 160, 30, 1),
                                   ("Label", "label_text", 0, 0, 160, 30, 1)])


def png_bytes(size, mode="RGBA", colour=(10, 20, 30, 255), **save):
    buf = io.BytesIO()
    Image.new(mode, size, colour).save(buf, format="PNG" if "progressive" not in save else "JPEG", **save)
    return buf.getvalue()


def make_skin(name, files):
    d = os.path.join(WORK, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    for rel, data in files.items():
        p = os.path.join(d, *rel.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
    return d


class Pack(unittest.TestCase):
    def test_shipped_skin_packs_byte_identical_to_the_build(self):
        out = os.path.join(WORK, "packed.zip")
        rc, _, err = run("skinpack", SKIN, out)
        self.assertEqual(rc, 0, err)
        with open(out, "rb") as a, open(SKIN_ZIP, "rb") as b:
            got, want = a.read(), b.read()
        self.assertEqual(len(got), len(want))
        self.assertTrue(got == want, "skinpack's archive differs from the build's skin.zip")

    def test_made_up_skins_pack_as_the_build_tool_packs_them(self):
        # skinzip.py (what the build packs with) is the rule; skinpack must give its bytes for any
        # folder, not only the shipped one: without package.txt (subfolders, letter case of the
        # suffixes, files that are no part of a skin) and with one that lists a folder entry.
        files = {"b.xml": "<Window><Control/></Window>", "A.XML": "<Window><Label/></Window>",
                 "z/inner.xml": "<Window/>", "pics/e.png": png_bytes((3, 2)), "pics/a.JPG": b"\xff\xd8not-a-jpeg",
                 "c.jpeg": b"jpeg", "notes.txt": "not packed", "pics/deep/x.png": png_bytes((1, 1))}
        listed = dict(files, **{"package.txt": "# entries\nb.xml\npics/\npics/a.JPG\nnotes.txt\n"})
        for label, skin, list_file in (("without package.txt", make_skin("pack_nolist", files), "-"),
                                       ("with package.txt", make_skin("pack_list", listed), None)):
            with self.subTest(label):
                want_zip, got_zip = os.path.join(WORK, "skinzip.zip"), os.path.join(WORK, "skinpack.zip")
                subprocess.run(["/usr/bin/python3", SKINZIP, skin, list_file or os.path.join(skin, "package.txt"),
                                want_zip], check=True)
                rc, _, err = run("skinpack", skin, got_zip)
                self.assertEqual(rc, 0, err)
                with open(got_zip, "rb") as a, open(want_zip, "rb") as b:
                    got, want = a.read(), b.read()
                at = next((i for i, (x, y) in enumerate(zip(got, want)) if x != y), min(len(got), len(want)))
                self.assertTrue(got == want, "skinpack's archive (%d bytes) differs from skinzip.py's (%d bytes)"
                                " from byte %d" % (len(got), len(want), at))

    def test_missing_listed_file_and_bad_arguments(self):
        d = make_skin("pack_missing", {"package.txt": "a.xml\nb.png\n", "a.xml": "<Window><Control/></Window>"})
        rc, _, err = run("skinpack", d, os.path.join(WORK, "x.zip"))
        self.assertEqual(rc, 1)
        self.assertIn("b.png", err)
        self.assertEqual(run("skinpack", d)[0], 2)
        self.assertEqual(run("skinpack", os.path.join(WORK, "nowhere"), os.path.join(WORK, "x.zip"))[0], 2)


class Check(unittest.TestCase):
    def test_shipped_skin_folder_and_archive(self):
        for source in (SKIN, SKIN_ZIP):
            rc, out, err = run("skincheck", source)
            self.assertEqual(rc, 0, out + err)
            self.assertNotIn("error:", out)
            self.assertIn("skincheck: 5 layouts, 0 cannot be built", out)
            self.assertNotIn("[picture-variant", out)

    def test_bad_arguments(self):
        self.assertEqual(run("skincheck")[0], 2)
        self.assertEqual(run("skincheck", os.path.join(WORK, "nowhere.zip"))[0], 2)
        self.assertEqual(run("skincheck", SKIN, SKIN)[0], 2)

    def test_layout_that_cannot_be_built(self):
        cases = [
            ("single quote", "<Window size='1,1'><Control/></Window>", "a.xml:1:14: error:", "[single-quote]"),
            ("text after child", "<Window>\r\n<VerticalLayout><Control/>oops<Control/></VerticalLayout></Window>",
             "a.xml:2:27: error:", "[text-after-child]"),
            ("mismatched end tag", "<Window><Control></Label></Window>",
             "a.xml:1:18: error: the end tag </Label> does not close <Control>, whose start tag is at line 1, "
             "column 9", "[mismatched-end-tag]"),
            ("mismatched end tag lines below", "<Window>\n  <VerticalLayout>\n<Control/>\n</Vertical></Window>",
             "a.xml:4:1: error: the end tag </Vertical> does not close <VerticalLayout>, whose start tag is at "
             "line 2, column 3", "[mismatched-end-tag]"),
            ("unclosed comment", "<Window><!-- the title bar <Control/></Window>",
             'a.xml:1:9: error: a comment "<!--" is not closed by "-->"', "[unterminated-comment]"),
            ("no control", "<Window><Font name=\"x\"/><Fancy/></Window>", "a.xml:1:1: error:", "[no-root-control]"),
            ("empty file", "", "a.xml: error:", "[layout-unreadable]"),
        ]
        for label, xml, where, rule in cases:
            with self.subTest(label):
                d = make_skin("broken_" + label.replace(" ", "_"),
                              {"package.txt": "a.xml\nok.xml\n", "a.xml": xml, "ok.xml": "<Window><Control/></Window>"})
                rc, out, _ = run("skincheck", d)
                self.assertEqual(rc, 1, out)
                line = [l for l in out.splitlines() if rule in l]
                self.assertEqual(len(line), 1, out)
                self.assertTrue(line[0].startswith(where), "got %r, expected it to start with %r" % (line[0], where))
                self.assertIn("skincheck: 2 layouts, 1 cannot be built", out)
                # skinview prints the same report and fails.
                rc, vout, _ = run("skinview", d, "a.xml", "--size", "10x10", "--dump")
                self.assertEqual(rc, 1)
                self.assertIn(line[0], vout)

    def test_warnings_do_not_fail(self):
        xml = ("<Window size=\"100,50\">\n"
               "<Font name=\"f\" size=\"12\"/>\n"
               "<VerticalLayout colour=\"1\">\n"
               "<Fancy><Button/></Fancy>\n"
               "<Label font=\"3\" normalimage=\"p10.png\"/>\n"
               "<Button float=\"true\" pos=\"0,0,0,0\" width=\"20\" height=\"20\" normalimage=\"p10.png\" "
               "hotimage=\"file='p10.png' dest='0,0,12,10'\" pushedimage=\"none.png\"/>\n"
               "<Control float=\"true\" pos=\"0,0,0,0\" width=\"10\" height=\"10\" bkimage=\"deep.png\"/>\n"
               "<Control float=\"true\" pos=\"0,0,0,0\" width=\"10\" height=\"10\" bkimage=\"prog.jpg\"/>\n"
               "<Control float=\"true\" pos=\"0,0,0,0\" width=\"10\" height=\"10\" bkimage=\"junk.png\"/>\n"
               "<Control float=\"true\" pos=\"0,0,0,0\" width=\"10\" height=\"10\" bkimage=\"p10.png\"/>\n"
               "</VerticalLayout></Window>\n")
        deep = io.BytesIO()
        Image.new("I;16", (10, 10), 300).save(deep, format="PNG")
        prog = io.BytesIO()
        Image.new("RGB", (10, 10), (1, 2, 3)).save(prog, format="JPEG", progressive=True)
        d = make_skin("warnings", {"w.xml": xml, "p10.png": png_bytes((10, 10)), "deep.png": deep.getvalue(),
                                   "prog.jpg": prog.getvalue(), "junk.png": b"\x89PNG\r\n\x1a\nrubbish"})
        rc, out, _ = run("skincheck", d)
        self.assertEqual(rc, 0, out)
        want = [
            ("w.xml:3:17:", "[unknown-attribute]"),
            ("w.xml:4:1:", "[unknown-element]"),
            ("w.xml:5:8:", "[font-index]"),
            ("w.xml:5:17:", "[unknown-attribute]"),
            ("w.xml:6:59:", "[picture-size]"),   # 10x10 picture in a 20x20 button
            ("w.xml:6:81:", "[picture-size]"),   # dest 12x10
            ("w.xml:6:124:", "[picture-missing]"),
            ("w.xml:7:60:", "[picture-16bit]"),
            ("w.xml:8:60:", "[picture-progressive]"),
            ("w.xml:9:60:", "[picture-undecodable]"),
        ]
        lines = [l for l in out.splitlines() if l.startswith("w.xml")]
        got = [(l.split(" ")[0], l.split(" ")[-1]) for l in lines]
        self.assertEqual(got, want, out)
        self.assertTrue(all(": warning: " in l for l in lines), out)
        self.assertIn("skincheck: 1 layouts, 0 cannot be built, 10 warnings", out)

    def check_lines(self, files, want_rc=0):
        d = make_skin("check_lines", files)
        rc, out, _ = run("skincheck", d)
        self.assertEqual(rc, want_rc, out)
        return [l for l in out.splitlines() if not l.startswith("skincheck:")], out

    def assert_lines(self, lines, want, out):
        self.assertEqual(len(lines), len(want), out)
        for line, (start, rule) in zip(lines, want):
            self.assertTrue(line.startswith(start) and line.endswith(rule),
                            "got %r, expected it to start with %r and end with %r" % (line, start, rule))

    def test_values_that_do_not_read_as_written(self):
        # One attribute per row on the third line of a layout; each warns at the attribute's place.
        def layout(attrs):
            return ('<Window size="100,50"><Font name="f"/>\n<VerticalLayout>\n'
                    '<Button name="b" %s/>\n'
                    '</VerticalLayout></Window>\n' % attrs)
        at = "w.xml:3:18: warning: "
        cases = [
            ("colour by name", 'textcolor="yellow"', at + 'textcolor="yellow" is not a colour', "[bad-colour]"),
            ("colour of three digits", 'bkcolor="#FFF"', at + 'bkcolor="#FFF" is not a colour', "[bad-colour]"),
            ("background colour without alpha", 'bkcolor="#FFFFFF"',
             at + 'bkcolor="#FFFFFF" has alpha 0 (no "AA" digits), so nothing is drawn; write "#FFFFFFFF"',
             "[transparent-colour]"),
            ("boolean misspelt", 'visible="ture"', at + 'visible="ture" is neither "true" nor "false"', "[bad-boolean]"),
            ("boolean in capitals", 'visible="True"', at + 'visible="True" is neither', "[bad-boolean]"),
            ("pos of two numbers", 'pos="428;128"',
             at + 'pos="428;128" gives 2 numbers where pos takes 4 (l,t,r,b); it reads as 428,128,0,0', "[bad-list]"),
            ("padding of three numbers", 'textpadding="30,0,0"',
             at + 'textpadding="30,0,0" gives 3 numbers where textpadding takes 4', "[bad-list]"),
            ("list with an empty number", 'textpadding="1,,2,3"',
             at + 'textpadding="1,,2,3" is not a list of whole numbers', "[bad-list]"),
            ("negative padding", 'textpadding="-1,0,0,0"', at + 'textpadding="-1,0,0,0" holds a negative length',
             "[out-of-range]"),
            ("number with a unit", 'width="130px"', at + 'width="130px" is not a whole number; it reads as 130',
             "[bad-number]"),
            ("negative width", 'width="-5"', at + 'width="-5" is a negative length; it is ignored', "[out-of-range]"),
            ("number beyond the range", 'height="99999999999"', at + 'height="99999999999" is beyond the range',
             "[out-of-range]"),
            ("font not a number", 'font="two"', at + 'font="two" is not a whole number; it reads as 0', "[bad-number]"),
            ("alignment in the other order", 'align="vcenter+left"', at + 'align="vcenter+left" holds none of the',
             "[bad-align]"),
            ("picture fade above 255", "normalimage=\"file='p.png' fade='300'\"",
             at + "normalimage's fade=\"300\" is outside 0 to 255; it counts as 255", "[out-of-range]"),
            ("picture dest of three numbers", "normalimage=\"file='p.png' dest='0,0,20'\"",
             at + "normalimage's dest=\"0,0,20\" gives 3 numbers", "[bad-list]"),
            ("picture key unknown", "normalimage=\"file='p.png' dst='0,0,20,20'\"",
             at + 'normalimage: the image description knows no key "dst"', "[unknown-key]"),
            ("picture pairs separated by a tab", "normalimage=\"file='p.png'\tdest='0,0,20,20'\"",
             at + "normalimage: the pairs of the image description must be separated by one space",
             "[bad-image-description]"),
            ("attribute given twice", 'text="x" text="a"',
             'w.xml:3:27: warning: <Button> gives "text" twice (first at line 3, column 18); the later value',
             "[duplicate-attribute]"),
            ("bare ampersand", 'text="A & B"',
             'w.xml:3:26: warning: "&" in the value of "text" starts none of &amp;', "[bare-ampersand]"),
            ("ampersand written as an entity", 'text="A &amp; B"', None, None),
            ("values as written", 'textcolor="#FFA0A260" align="left+vcenter" textpadding="30, 0, 0, 0"', None, None),
        ]
        for label, attrs, start, rule in cases:
            with self.subTest(label):
                lines, out = self.check_lines({"w.xml": layout(attrs), "p.png": png_bytes((100, 50))})
                # A dest that is not 4 numbers also draws the picture stretched (picture-size).
                lines = [l for l in lines if not l.endswith("[picture-size]")]
                self.assert_lines(lines, [(start, rule)] if start else [], out)

    def test_window_and_font_values(self):
        xml = ('<Window size="996" caption="0,0,0,34" bktrans="yes" roundcorner="2">\n'
               '<Font name="f" size="-4" bold="TRUE"/>\n<Control/></Window>\n')
        lines, out = self.check_lines({"w.xml": xml})
        got = [(l.split(" ")[0], l.split(" ")[-1]) for l in lines]
        self.assertEqual(got, [("w.xml:1:9:", "[bad-list]"), ("w.xml:1:39:", "[bad-boolean]"),
                               ("w.xml:1:53:", "[bad-list]"), ("w.xml:2:16:", "[out-of-range]"),
                               ("w.xml:2:26:", "[bad-boolean]")], out)

    def test_names_the_launcher_needs(self):
        # The shipped layouts with a name taken away or given to another element: each window of
        # the launcher's table (skin/layout_names.h) is checked by its layout file's name.
        def shipped(name):
            with open(os.path.join(SKIN, name), encoding="utf-8") as f:
                return f.read()
        cases = [
            ("close button renamed", "login.xml", ('name="btn_sys_close"', 'name="btn_close"'),
             'login.xml:2:1: warning: no control is named "btn_sys_close"; the launcher looks it up in login.xml, '
             'where it ends the launcher (a <Button>)', "[missing-control]"),
            ("browser renamed", "web.xml", ('name="web"', 'name="browser"'),
             'web.xml:2:1: warning: no control is named "web"', "[missing-control]"),
            ("game browser renamed", "GameWnd.xml", ('name="web"', 'name="game"'),
             'GameWnd.xml:2:1: warning: no control is named "web"; the launcher looks it up in GameWnd.xml, where it '
             'shows the game page', "[missing-control]"),
            ("title label as a plain control", "GameWnd.xml",
             ('<Label name="label_title"', '<Control name="label_title"'),
             'GameWnd.xml:13:17: warning: "label_title" is a <Control>, but the launcher needs a <Label>',
             "[control-class]"),
            ("tip text gone", "TipWnd.xml", ('name="label_text"', 'name="text"'),
             'TipWnd.xml:2:1: warning: no control is named "label_text"', "[missing-control]"),
        ]
        for label, layout, (old, new), start, rule in cases:
            with self.subTest(label):
                text = shipped(layout)
                self.assertIn(old, text)
                d = os.path.join(WORK, "needed")
                shutil.rmtree(d, ignore_errors=True)
                shutil.copytree(SKIN, d)
                with open(os.path.join(d, layout), "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new, 1))
                rc, out, _ = run("skincheck", d)
                self.assertEqual(rc, 0, out)
                lines = [l for l in out.splitlines() if l.endswith(("[missing-control]", "[control-class]"))]
                self.assert_lines(lines, [(start, rule)], out)

    def test_package_list_against_the_folder(self):
        layout = ('<Window size="20,20">\n<VerticalLayout>\n'
                  '<Control float="true" pos="0,0,0,0" width="4" height="4" bkimage="p.png"/>\n'
                  '</VerticalLayout></Window>\n')
        cases = [
            ("a listed file that is missing", "w.xml\n# pictures\n  gone.png\np.png\n", {"p.png": (4, 4)}, 1,
             [('package.txt:3:3: error: "gone.png" is listed, but the skin folder has no such file; the build stops '
               'here', "[package-missing-file]")]),
            ("a picture the list leaves out", "w.xml\n", {"p.png": (4, 4), "extra.png": (1, 1)}, 0,
             [('extra.png: warning: "extra.png" is in the skin folder, but package.txt does not list it',
               "[unlisted-file]"),
              ('p.png: warning: "p.png" is in the skin folder, but package.txt does not list it',
               "[unlisted-file]"),
              ('w.xml:3:58: warning: picture "p.png" is in the skin folder but package.txt does not list it, '
               'so the build leaves it out of the archive; list it in package.txt', "[picture-unlisted]")]),
            ("a folder the list does not use", "w.xml\np.png\n", {"p.png": (4, 4), "masters/big.png": (9, 9)},
             0, []),
            ("a listed folder's picture left out", "w.xml\np.png\nsub/a.png\n",
             {"p.png": (4, 4), "sub/a.png": (1, 1), "sub/b.png": (1, 1)}, 0,
             [('sub/b.png: warning: "sub/b.png" is in the skin folder, but package.txt does not list it',
               "[unlisted-file]")]),
            ("a picture missing everywhere", "w.xml\n", {}, 0,
             [('w.xml:3:58: warning: picture "p.png" is not in the skin; nothing is drawn in its place',
               "[picture-missing]")]),
        ]
        for label, listing, pictures, want_rc, want in cases:
            with self.subTest(label):
                files = {"w.xml": layout, "package.txt": listing}
                files.update({name: png_bytes(size) for name, size in pictures.items()})
                lines, out = self.check_lines(files, want_rc)
                self.assert_lines(lines, want, out)

    def test_picture_variants(self):
        # The 1x picture is 7 x 5: at 1.5x that is 10.5 x 7.5, each side rounded to the nearest with
        # a half up, so 11 x 8; at 2x 14 x 10. The layout names it twice (lines 3 and 4); a variant's
        # problem is reported once, at the first place.
        def layout(pic):
            return ("<Window size=\"20,20\">\n<VerticalLayout>\n"
                    "<Control float=\"true\" pos=\"0,0,0,0\" width=\"7\" height=\"5\" bkimage=\"%s\"/>\n"
                    "<Control float=\"true\" pos=\"0,0,0,0\" width=\"7\" height=\"5\" bkimage=\"%s\"/>\n"
                    "</VerticalLayout></Window>\n" % (pic, pic))

        size = "w.xml:3:58: warning: "
        cases = [
            ("right sizes at 1.5x and 2x", "p.png", {"p@1.5x.png": (11, 8), "p@2x.png": (14, 10)}, []),
            ("no variants", "p.png", {}, []),
            ("1.5x rounded down", "p.png", {"p@1.5x.png": (10, 7), "p@2x.png": (14, 10)},
             [(size + 'variant "p@1.5x.png" is 10x7 but "p.png" is 7x5, so its 1.5x variant must be 11x8',
               "[picture-variant-size]")]),
            ("2x one pixel too tall", "p.png", {"p@1.5x.png": (11, 8), "p@2x.png": (14, 11)},
             [(size + 'variant "p@2x.png" is 14x11 but "p.png" is 7x5, so its 2x variant must be 14x10',
               "[picture-variant-size]")]),
            ("both wrong, in the order of the scales", "p.png", {"p@2x.png": (21, 15), "p@1.5x.png": (7, 5)},
             [(size + 'variant "p@1.5x.png" is 7x5', "[picture-variant-size]"),
              (size + 'variant "p@2x.png" is 21x15', "[picture-variant-size]")]),
            ("in a folder, named with a backslash", "sub\\p.png", {"sub/p@1.5x.png": (11, 8), "sub/p@2x.png": (15, 10)},
             [(size + 'variant "sub\\p@2x.png" is 15x10', "[picture-variant-size]")]),
            ("variant that does not decode", "p.png", {"p@2x.png": b"\x89PNG\r\n\x1a\nrubbish"},
             [(size + 'picture "p@2x.png" cannot be decoded', "[picture-undecodable]")]),
            ("variants without their 1x picture", "p.png", {"lone@2x.png": (4, 4), "sub/LONE@1.5X.png": (3, 3),
                                                            "notes@2x.xml": "<Window><Control/></Window>"},
             [('lone@2x.png: warning: picture variant "lone@2x.png" has no 1x picture "lone.png"',
               "[picture-variant-orphan]"),
              ('sub/LONE@1.5X.png: warning: picture variant "sub/LONE@1.5X.png" has no 1x picture "sub/LONE.png"',
               "[picture-variant-orphan]")]),
        ]
        for label, pic, variants, want in cases:
            with self.subTest(label):
                files = {"w.xml": layout(pic), pic.replace("\\", "/"): png_bytes((7, 5))}
                for name, v in variants.items():
                    files[name] = png_bytes(v) if isinstance(v, tuple) else v
                d = make_skin("variants", files)
                rc, out, _ = run("skincheck", d)
                self.assertEqual(rc, 0, out)
                lines = [l for l in out.splitlines() if not l.startswith("skincheck:")]
                self.assertEqual(len(lines), len(want), out)
                for line, (start, rule) in zip(lines, want):
                    self.assertTrue(line.startswith(start) and line.endswith(rule),
                                    "got %r, expected it to start with %r and end with %r" % (line, start, rule))
                self.assertIn("skincheck: %d layouts, 0 cannot be built, %d warnings"
                              % (2 if "notes@2x.xml" in files else 1, len(want)), out)

    def test_unusable_archive(self):
        bad = os.path.join(WORK, "notazip.zip")
        with open(bad, "wb") as f:
            f.write(b"not a zip archive")
        rc, out, _ = run("skincheck", bad)
        self.assertEqual(rc, 1, out)
        self.assertIn("not a readable ZIP archive", out)


class View(unittest.TestCase):
    def dump(self, source, layout, *extra):
        rc, out, err = run("skinview", source, layout, "--dump", *extra)
        self.assertEqual(rc, 0, out + err)
        return out

    def test_dumps_equal_the_layout_tables(self):
        for source in (SKIN, SKIN_ZIP):
            self.assertEqual(self.dump(source, "login.xml"), EXPECTED_LOGIN)
            self.assertEqual(self.dump(source, "web.xml"), EXPECTED_WEB)
            self.assertEqual(self.dump(source, "TipWnd.xml"), EXPECTED_TIP)
            self.assertEqual(self.dump(source, "GameWnd.xml"), expected_game(900, 600))
        self.assertEqual(self.dump(SKIN_ZIP, "GameWnd.xml", "--size", "1280x720"), expected_game(1280, 720))
        self.assertEqual(self.dump(SKIN_ZIP, "gamewnd.xml", "--size", "1600x1000"), expected_game(1600, 1000))

    def test_dump_at_a_scale(self):
        # 1.5x: the window and its title bar row at 1.5 times their size; the close button's edges
        # scaled from the right (1350 - 29 x 1.5 rounds to 1307). A scale of 1 is the plain dump.
        lines = self.dump(SKIN_ZIP, "GameWnd.xml", "--scale", "1.5").splitlines()
        self.assertEqual(lines[0], "Window 1350 900")
        self.assertEqual(lines[2], "HorizontalLayout - 0 0 1350 51 1")
        self.assertIn("Button btn_sys_close 1307 5 43 42 1", lines)
        self.assertEqual(self.dump(SKIN_ZIP, "login.xml", "--scale", "1"), EXPECTED_LOGIN)
        self.assertEqual(self.dump(SKIN_ZIP, "login.xml", "--scale", "2").splitlines()[0], "Window 1992 1362")

    def test_bad_arguments(self):
        for label, args in [("no output", [SKIN_ZIP, "login.xml"]),
                            ("both outputs", [SKIN_ZIP, "login.xml", "--dump", "-o", "x.png"]),
                            ("hot and pushed", [SKIN_ZIP, "login.xml", "--dump", "--hot", "a", "--pushed", "b"]),
                            ("bad size", [SKIN_ZIP, "login.xml", "--dump", "--size", "10by10"]),
                            ("unknown option", [SKIN_ZIP, "login.xml", "--dump", "--frobnicate"]),
                            ("scale not a whole DPI", [SKIN_ZIP, "login.xml", "--dump", "--scale", "1.1"]),
                            ("scale not a number", [SKIN_ZIP, "login.xml", "--dump", "--scale", "x"]),
                            ("no skin", [os.path.join(WORK, "nowhere"), "login.xml", "--dump"])]:
            with self.subTest(label):
                self.assertEqual(run("skinview", *args)[0], 2)
        rc, out, _ = run("skinview", SKIN_ZIP, "missing.xml", "--dump")
        self.assertEqual(rc, 1)
        self.assertIn("missing.xml: error: the layout file is not in the skin [layout-unreadable]", out)

    def test_picture_too_large_says_why(self):
        # Refused for its size before anything is drawn: the message gives the size and the bounds.
        for label, args, size in [("login at 5x", ["--scale", "5"], "4980 x 3405"),
                                  ("a side too long", ["--size", "16385x10"], "16385 x 10")]:
            with self.subTest(label):
                out = os.path.join(WORK, "too_large.png")
                rc, _, err = run("skinview", SKIN_ZIP, "login.xml", "-o", out, *args)
                self.assertEqual(rc, 1, err)
                self.assertIn("a picture of %s pixels is too large (at most 16384 pixels a side and "
                              "16777216 pixels in all)" % size, err)
                self.assertNotIn("cannot write", err)
                self.assertFalse(os.path.exists(out))
    @unittest.skipIf(WINDOWS, "ended by a signal, which a program under Wine does not get through its runner")
    def test_watch_checks_and_shows_again_on_every_save(self):
        d = make_skin("watch", {"w.xml": '<Window size="10,10"><Control bkcolor="#FF000000"/></Window>\n'})
        p = subprocess.Popen(RUNNER + [os.path.join(TOOLS, "skinview" + SUFFIX), d, "w.xml", "--dump", "--watch"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(l.decode("utf-8")) for l in p.stdout], daemon=True).start()

        def read_until(text, seen):
            end = time.time() + 20
            while time.time() < end:
                try:
                    line = lines.get(timeout=0.5)
                except queue.Empty:
                    continue
                seen.append(line)
                if text in line:
                    return
            self.fail("no line with %r within 20 s; got %r" % (text, seen))
        try:
            first = []
            read_until("Control - 0 0 10 10 1", first)
            self.assertFalse([l for l in first if "warning:" in l], first)
            time.sleep(1.1)  # a new modification time on file systems that keep whole seconds
            with open(os.path.join(d, "w.xml"), "w") as f:
                f.write('<Window size="20,10"><Control bkcolor="red"/></Window>\n')
            again = []
            read_until("Control - 0 0 20 10 1", again)
            self.assertTrue(any("changed; checking and drawing again" in l for l in again), again)
            self.assertTrue(any(l.startswith("w.xml:1:31: warning: bkcolor=\"red\" is not a colour") for l in again),
                            again)
        finally:
            p.terminate()
            p.wait(10)
            p.stdout.close()

    @unittest.skipUnless(WINDOWS, "rendering needs the Windows build")
    def test_render_login_and_states(self):
        out = os.path.join(WORK, "login.png")
        rc, _, err = run("skinview", SKIN_ZIP, "login.xml", "-o", out)
        self.assertEqual(rc, 0, err)
        img = Image.open(out)
        self.assertEqual((img.mode, img.size), ("RGBA", (996, 681)))
        self.assertEqual(img.getpixel((0, 0))[3], 0, "the transparent surround of bk.png stays transparent")
        self.assertEqual(img.getpixel((500, 400))[3], 255, "the dark panel is opaque")
        # Hot shows the hover picture inside the button only; pushed shows the normal one (the
        # login layout has no pressed pictures).
        states = {}
        for state in ("normal", "hot", "pushed"):
            path = os.path.join(WORK, "login_%s.png" % state)
            args = [] if state == "normal" else ["--" + state, "btn_gwsy"]
            rc, _, err = run("skinview", SKIN_ZIP, "login.xml", "-o", path, *args)
            self.assertEqual(rc, 0, err)
            states[state] = Image.open(path).convert("RGBA")
        self.assertEqual(list(states["normal"].getdata()), list(states["pushed"].getdata()))
        diff = [(i % 996, i // 996) for i, (a, b) in enumerate(zip(states["normal"].getdata(),
                                                                    states["hot"].getdata())) if a != b]
        self.assertTrue(diff, "the hover picture differs from the normal one")
        xs, ys = [p[0] for p in diff], [p[1] for p in diff]
        self.assertGreaterEqual(min(xs), 298)
        self.assertLess(max(xs), 428)
        self.assertGreaterEqual(min(ys), 128)
        self.assertLess(max(ys), 171)
        rc, _, _ = run("skinview", SKIN_ZIP, "login.xml", "-o", path, "--hot", "nosuchbutton")
        self.assertEqual(rc, 2)

    @unittest.skipUnless(WINDOWS, "rendering needs the Windows build")
    def test_render_opaque_window_with_outline(self):
        plain, outlined = os.path.join(WORK, "tip.png"), os.path.join(WORK, "tip_outline.png")
        self.assertEqual(run("skinview", SKIN_ZIP, "TipWnd.xml", "-o", plain)[0], 0)
        self.assertEqual(run("skinview", SKIN_ZIP, "TipWnd.xml", "--outline", "-o", outlined)[0], 0)
        a, b = Image.open(plain).convert("RGBA"), Image.open(outlined).convert("RGBA")
        self.assertEqual(a.getpixel((80, 15)), (0x1A, 0x87, 0xC0, 255), "opaque blue background")
        self.assertTrue(all(p[3] == 255 for p in a.getdata()), "a window without bktrans is opaque")
        self.assertEqual(b.getpixel((0, 29)), (255, 0, 255, 255), "outline on the rectangle's edge")
        self.assertEqual(b.getpixel((80, 20)), a.getpixel((80, 20)), "inside stays as painted")


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])
