from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def s10_two_launchers(ctx):
    """Two launchers at once: two independent login windows."""
    a = ctx.start(tag="10-a")
    la, pa = a.wait_ready()
    b = ctx.start(tag="10-b")
    lb, pb = b.wait_ready()
    check(a.pid != b.pid, "two processes", b.pid, "not %d" % a.pid)
    check(la["hwnd"] != lb["hwnd"] and pa["owner"] == la["hwnd"] and pb["owner"] == lb["hwnd"],
          "each login window has its own pane", (pa["owner"], pb["owner"]), (la["hwnd"], lb["hwnd"]))
    check(la["rect"] == lb["rect"], "both start centred at the same place", lb["rect"], la["rect"])
    ctx.shot("two-started")
    r = lb["rect"]
    dx, dy = -300, 160
    ctx.drag(r[0] + 150, r[1] + 400, dx, dy)
    lb = wait_for(lambda: (lambda w: w if w and w["rect"][:2] == [r[0] + dx, r[1] + dy] else None)(b.login()), 5,
                  "the second login window to move")
    px, py = ctx.env.layouts.pane()[:2]
    pb = wait_for(lambda: (lambda p: p if p and p["rect"][:2] == [lb["rect"][0] + px, lb["rect"][1] + py]
                           else None)(b.pane()), 5, "the second pane to follow")
    la2, pa2 = a.login(), a.pane()
    check(la2["rect"] == la["rect"] and pa2["rect"] == pa["rect"], "the first launcher did not move",
          (la2["rect"], pa2["rect"]), (la["rect"], pa["rect"]))
    ctx.shot("second-moved")
    ctx.enter_game(b, "/game/e2e/10/b")
    gb = ctx.wait_game(b)
    la2, pa2 = a.login(), a.pane()
    check(la2["visible"] and pa2["visible"], "the first launcher stays in its login stage",
          (la2["visible"], pa2["visible"]), (True, True))
    check(not a.games(), "the first launcher has no game window", a.games(), [])
    ctx.shot("second-in-game")
    ctx.close_game(b, gb)
    ctx.shot("second-back")
    ctx.close_login(b)
    check(a.alive() and a.login()["visible"], "the first launcher goes on after the second ended", a.alive(), True)
    ctx.close_login(a)
