#!/usr/bin/python3
"""The pictures of docs/: the login window and the game window of the launcher, as a player sees
them under Wine, at 100 % and at 150 % display scale.

    screenshots.py --build BUILD_WIN --out DOCS_PICTURES

Runs the exe of BUILD_WIN (the launcher as it ships, its hosts on the harness's loopback
server) with the end-to-end harness (testing/e2e/harness.py): each scale on a desktop of its own
(a copy of the prefix at that DPI, its own wineserver and Xvfb), the login window and then the
game window entered through the probe, each picture cut to the window's rectangle. Under Wine the
browser control has no HTML engine, so both panes stay white; the game window's title comes from
the page (the title fetcher reads it over HTTP). scripts/docs/screenshots.sh starts the harness
around it (make screenshots).
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "testing", "e2e"))
import harness  # noqa: E402

TITLE = "Quorvane 第七大陆"
# (file suffix, DPI, screen): the 150 % screen gives the game page the same 1280 x 800 CSS pixels.
SCALES = (("100", 96, (1280, 800)), ("150", 144, (1920, 1200)))


def crop(shot, rect, out):
    from PIL import Image
    img = Image.open(shot).convert("RGB").crop(tuple(rect))
    img.save(out, optimize=True)
    return img.size


def take(parent, suffix, dpi, screen, out_dir):
    target = "/game/docs/%s/play" % suffix
    with parent.desktop(dpi, screen[0], screen[1], "docs%s" % suffix) as c:
        c.server.reset("/game/docs/")
        c.server.script(target, body="<html><head><title>%s</title></head><body>game</body></html>" % TITLE,
                        headers=[["Content-Type", "text/html; charset=utf-8"]])
        lau = c.start()

        def shown():
            lw = lau.login()
            pw = lau.pane(lw) if lw else None
            return (lw, pw) if lw and pw and lw["visible"] and pw["visible"] else None
        lw, _ = harness.wait_for(shown, 30, "the login window and its pane")
        time.sleep(1.5)  # the pane's first paint
        lw = lau.login()
        size = crop(c.shot("login"), lw["rect"], os.path.join(out_dir, "login-%s.png" % suffix))
        print("docs: login-%s.png %dx%d" % (suffix, size[0], size[1]), flush=True)
        c.enter_game(lau, target)
        g = c.wait_game(lau, timeout=20)
        harness.wait_for(lambda: (lambda w: w and w["caption"] == TITLE)(lau.game()), 15,
                         "the page's title in the game window")
        time.sleep(1.5)
        g = lau.game()
        size = crop(c.shot("game"), g["rect"], os.path.join(out_dir, "game-%s.png" % suffix))
        print("docs: game-%s.png %dx%d" % (suffix, size[0], size[1]), flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(SOURCE, "build", "win"))
    ap.add_argument("--out", default=os.path.join(SOURCE, "docs", "pictures"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    env = harness.Env(args.build)
    parent = harness.Ctx(env, 90, "docs", shared=False, rows=[s for s, _, _ in SCALES])
    try:
        for suffix, dpi, screen in SCALES:
            take(parent, suffix, dpi, screen, args.out)
    finally:
        parent.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except harness.Failure as e:
        print("docs: %s" % e, flush=True)
        sys.exit(1)
