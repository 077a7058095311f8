from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def make_copies(ctx):
    env = ctx.env
    copies = os.path.join(env.work, "copies")
    os.makedirs(copies, exist_ok=True)
    restool = lambda *a: subprocess.run(["wine", env.restool_exe] + [str(x) for x in a], env=env.wine_env,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    out = {}
    # Removed: the resource is gone from the copy (rewritten without it).
    out["noskin"] = os.path.join(copies, "Quorvane-noskin.exe")
    # Not a ZIP archive.
    junk = os.path.join(copies, "not-a-zip.bin")
    open(junk, "wb").write(b"This is not a ZIP archive, only text.\r\n" * 64)
    out["notzip"] = os.path.join(copies, "Quorvane-notzip.exe")
    # An archive without GameWnd.xml: the package list without that entry.
    lst = os.path.join(copies, "package-nogame.txt")
    with open(os.path.join(SOURCE, "skin", "package.txt")) as f, open(lst, "w") as o:
        for line in f:
            if line.strip() != "GameWnd.xml":
                o.write(line)
    zipfile = os.path.join(copies, "skin-nogame.zip")
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "skintools", "skinzip.py"),
                    os.path.join(SOURCE, "skin"), lst, zipfile], check=True)
    out["nogame"] = os.path.join(copies, "Quorvane-nogame.exe")
    for args in (("remove", env.exe, out["noskin"], "ZIPRES", 129),
                 ("replace", env.exe, out["notzip"], "ZIPRES", 129, junk),
                 ("replace", env.exe, out["nogame"], "ZIPRES", 129, zipfile)):
        res = restool(*args)
        check(res.returncode == 0, "qvrestool %s" % " ".join(map(str, args[:1] + args[2:3])),
              (res.returncode, res.stdout.decode(errors="replace"), res.stderr.decode(errors="replace")), 0)
        ctx.info("qvrestool: " + res.stdout.decode(errors="replace").strip())
    return out


def s09_failure_copies(ctx):
    """The skin resource removed, not a ZIP archive, or without GameWnd.xml."""
    copies = make_copies(ctx)

    ctx.probe("backdrop", "on")
    lau = ctx.start(copies["noskin"], "09-noskin")
    lw = wait_for(lambda: (lambda w: w if w and w["visible"] else None)(lau.login()), 20,
                  "the login window without its skin")
    time.sleep(1.0)
    shot = ctx.shot("skin-removed")
    lw = lau.login()
    r = lw["rect"]
    # The same picture with the window's rectangle outlined, for the reader.
    from PIL import Image, ImageDraw
    pic = Image.open(shot).convert("RGB")
    ImageDraw.Draw(pic).rectangle((r[0], r[1], r[2] - 1, r[3] - 1), outline=(255, 0, 0), width=3)
    pic.save(ctx.shot_path("skin-removed-outlined"))
    ctx.info("without the skin: %r caption %r style %#x" % (r, lw["caption"], lw["style"]))
    check(not lw["style"] & WS_CAPTION, "a frameless window", hex(lw["style"]), "no WS_CAPTION")
    lwidth, lheight = ctx.env.layouts.login().size
    check([r[2] - r[0], r[3] - r[1]] != [lwidth, lheight], "the system's default size, not the layout's",
          [r[2] - r[0], r[3] - r[1]], "not %d x %d" % (lwidth, lheight))
    check(not lw["exstyle"] & WS_EX_LAYERED, "no per-pixel transparency without a layout", hex(lw["exstyle"]),
          "not layered")
    # The system's own input-method windows: "IME" (Wine 8), "Wine IME" (Wine 10).
    others = [w for w in lau.windows() if w["class"] not in (LOGIN_CLASS, "IME", "Wine IME")]
    check(not others, "no pane and no message", others, [])
    check(lw["caption"] == "Quorvane", "the caption is still set", lw["caption"], "Quorvane")
    ctx.probe("post", lw["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    rc = lau.wait_exit()
    check(rc == 0, "exit code after closing the empty window", rc, 0)
    ctx.probe("backdrop", "off")

    lau = ctx.start(copies["notzip"], "09-notzip")
    box = lau.painted_msgbox("the message box of the broken skin", 20)
    ctx.shot("not-a-zip-message")
    check(box["text"] == FAIL_TEXT and box["caption"] == FAIL_CAPTION, "the message box",
          (box["text"], box["caption"]), (FAIL_TEXT, FAIL_CAPTION))
    check(box["icon"] == "error", "the error icon", (box["icon"], box.get("icon_scores")), "error")
    check(box["owner"] == 0, "the message box has no owner", box["owner"], 0)
    check([b["id"] for b in box["buttons"]] == [IDOK], "one OK button", box["buttons"], [IDOK])
    visible = [w for w in lau.windows() if w["visible"] and w["class"] != "#32770"]
    check(not visible, "nothing else is shown", visible, [])
    b = box["buttons"][0]["rect"]
    ctx.click((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)
    rc = lau.wait_exit()
    check(rc == 1, "exit code after the broken skin", rc, 1)
    ctx.info("not a ZIP archive: message %r / %r, icon %s, exit code %d" % (box["text"], box["caption"],
                                                                          box["icon"], rc))

    lau = ctx.start(copies["nogame"], "09-nogame")
    lau.wait_ready()
    ctx.shot("no-gamewnd-login")
    sent = ctx.enter_game(lau, "/game/e2e/09/nogame", 1500)
    ctx.info("WM_ENTER_GAME %s" % ("returned" if sent["sent"] else "did not return (the message box holds it)"))
    box = lau.painted_msgbox("the message box of the missing game layout")
    ctx.shot("no-gamewnd-message")
    check(box["text"] == FAIL_TEXT and box["caption"] == FAIL_CAPTION, "the message box",
          (box["text"], box["caption"]), (FAIL_TEXT, FAIL_CAPTION))
    check(box["icon"] == "error", "the error icon", (box["icon"], box.get("icon_scores")), "error")
    check(box["owner"] == 0, "the message box has no owner", box["owner"], 0)
    b = box["buttons"][0]["rect"]
    ctx.click((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)
    rc = lau.wait_exit()
    check(rc == 1, "exit code after the missing game layout", rc, 1)
    ctx.info("no GameWnd.xml: exit code %d" % rc)
