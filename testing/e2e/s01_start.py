from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def s01_start(ctx):
    """Start: the shaped login window over the desktop, the pane on it, the shortcut written, the
    login page requested."""
    env = ctx.env
    lnk = os.path.join(env.prefix, "drive_c", "users", "Public", "Desktop", "Quorvane.lnk")
    if os.path.exists(lnk):
        os.remove(lnk)
    ctx.server.reset("/client_login.php")
    # A patterned desktop: what shows through the transparent surround is told from black.
    ctx.probe("backdrop", "on")
    desktop_path = ctx.shot("desktop")
    lau = ctx.start()
    lw, pw = lau.wait_ready()
    # Layered from its first paint on.
    lw = wait_for(lambda: (lambda w: w if w and w["exstyle"] & WS_EX_LAYERED else None)(lau.login()), 5,
                  "the login window's first paint (WS_EX_LAYERED)")
    shot = ctx.shot("login-window")
    scr = ctx.screen()
    work = scr["work"]
    r = lw["rect"]
    login = ctx.env.layouts.login()
    lwidth, lheight = login.size
    check(lw["caption"] == "Quorvane", "the login window's caption", lw["caption"], "Quorvane")
    check([r[2] - r[0], r[3] - r[1]] == [lwidth, lheight], "the login window's size", [r[2] - r[0], r[3] - r[1]],
          [lwidth, lheight])
    left = (work[0] + work[2]) // 2 - lwidth // 2
    top = max(work[1], (work[1] + work[3]) // 2 - lheight // 2)
    check(r[:2] == [left, top], "the login window is centred in the work area", r[:2], [left, top])
    check(not lw["style"] & WS_CAPTION, "the login window is frameless", hex(lw["style"]), "no WS_CAPTION")
    check(not lw["style"] & WS_MAXIMIZEBOX, "the login window cannot be maximised", hex(lw["style"]),
          "no WS_MAXIMIZEBOX")
    check(lw["exstyle"] & WS_EX_LAYERED, "the login window is layered (per-pixel transparency)",
          hex(lw["exstyle"]), "WS_EX_LAYERED")
    check(not lw["layered"]["ok"], "the login window is drawn with UpdateLayeredWindow (no constant alpha)",
          lw["layered"], "GetLayeredWindowAttributes fails")
    p = pw["rect"]
    pane = list(ctx.env.layouts.pane())
    check([p[0] - r[0], p[1] - r[1], p[2] - p[0], p[3] - p[1]] == pane,
          "the pane's place (offset and size)", [p[0] - r[0], p[1] - r[1], p[2] - p[0], p[3] - p[1]], pane)
    check(pw["caption"] == GAME_CLASS, "the pane's caption", pw["caption"], GAME_CLASS)
    check(pw["owner"] == lw["hwnd"], "the pane is owned by the login window", pw["owner"], lw["hwnd"])

    # The shape: where bk.png is fully transparent the desktop shows, where it is opaque its
    # colours show (outside the pane and the six buttons).
    from PIL import Image
    desktop = Image.open(desktop_path).convert("RGB")
    bk = load_png(os.path.join(SOURCE, "skin", "bk.png"))
    backdrop = len(set(desktop.crop((r[0], r[1], r[0] + 64, r[1] + 64)).getdata()))
    check(backdrop >= 2, "the patterned desktop behind the login window", "%d colours" % backdrop, "2 or more")
    excluded = [(pane[0], pane[1], pane[0] + pane[2], pane[1] + pane[3]),
                login.union("btn_gwsy", "btn_zhcz", "btn_kfzx", "btn_wjlt"),
                login.union("btn_sys_min", "btn_sys_close")]

    def shape(path):
        screen = Image.open(path).convert("RGB")
        clear = clear_bad = solid = solid_bad = 0
        for y in range(0, lheight, 5):
            for x in range(0, lwidth, 5):
                if any(a <= x < c and b <= y < d for a, b, c, d in excluded):
                    continue
                red, green, blue, alpha = bk.getpixel((x, y))
                got = screen.getpixel((r[0] + x, r[1] + y))
                if alpha == 0:
                    clear += 1
                    if got != desktop.getpixel((r[0] + x, r[1] + y)):
                        clear_bad += 1
                elif alpha == 255:
                    solid += 1
                    if max(abs(got[0] - red), abs(got[1] - green), abs(got[2] - blue)) > 3:
                        solid_bad += 1
        return clear, clear_bad, solid, solid_bad
    # The picture may still be on its way to the screen: a few more screenshots if needed.
    end = time.time() + 3
    while True:
        clear, clear_bad, solid, solid_bad = shape(shot)
        if (clear_bad == 0 and solid_bad <= solid // 100) or time.time() > end:
            break
        time.sleep(0.1)
        shot = ctx.shot("login-window-again")
    ctx.info("shape: %d transparent samples (%d differ from the desktop), %d opaque (%d differ from bk.png)"
             % (clear, clear_bad, solid, solid_bad))
    check(clear > 1000 and clear_bad == 0, "the desktop shows through the transparent surround",
          "%d of %d differ" % (clear_bad, clear), "0")
    check(solid > 10000 and solid_bad <= solid // 100, "the opaque artwork shows as drawn",
          "%d of %d differ" % (solid_bad, solid), "at most 1%")

    link = wait_for(lambda: os.path.exists(lnk) and os.path.getsize(lnk) > 0, 10, "the desktop shortcut")
    data = open(lnk, "rb").read()
    check(data[:4] == b"\x4c\x00\x00\x00", "the shortcut is a shell link", data[:4], b"L\0\0\0")
    exe_name = "Quorvane.exe"
    check(exe_name.encode() in data or exe_name.encode("utf-16-le") in data, "the shortcut names the exe",
          "not found in %d bytes" % len(data), exe_name)
    reqs = wait_for(lambda: ctx.server.log("/client_login.php"), 10, "the login page's request")
    check(reqs[0].startswith("GET /client_login.php HTTP/1.1\r\n"), "the login page request", reqs[0][:60],
          "GET /client_login.php HTTP/1.1")
    check("User-Agent: Mozilla/4.0" in reqs[0], "the login page is requested by the browser control",
          reqs[0], "User-Agent: Mozilla/4.0 ...")
    del link
    ctx.close_login(lau)
    ctx.probe("backdrop", "off")
