from harness import *  # noqa: F401,F403 (the harness's checks, waits and constants)


def s11_soak(ctx):
    """Soak: rounds of entering the game and closing it in one process; object and handle counts."""
    rounds = int(os.environ.get("QV_E2E_SOAK_ROUNDS", "50"))
    target = "/game/e2e/11/round"
    ctx.server.reset(target)
    # The pointer rests where no button is, so no tooltip comes and goes during the rounds.
    ctx.move(5, 500)
    lau = ctx.start()
    lau.wait_ready()
    counts = []
    t_start = time.time()
    for i in range(1, rounds + 1):
        ctx.enter_game(lau, "%s?n=%d" % (target, i))
        g = ctx.wait_game(lau)
        # The title has arrived: the round's fetcher thread has done its work.
        g = wait_for(lambda: (lambda w: w if w and w["caption"] == "Quorvane Test" else None)(lau.game()), 10,
                     "the title in round %d" % i)
        if i == 1 or i == rounds:
            ctx.shot("round-%d-game" % i)
        ctx.close_game(lau, g)
        check(lau.alive(), "the launcher is still running after round %d" % i, lau.alive(), True)
        c = ctx.probe.one("counts", lau.pid)
        c["classes"] = sorted(w["class"] for w in ctx.probe("tree", lau.pid))
        counts.append(c)
        if i == 1 or i == rounds or i % 10 == 0:
            ctx.info("round %d: gdi=%s user=%s handles=%s windows=%s (%.1f s)" % (
                i, c["gdi"], c["user"], c["handles"], c["windows"], time.time() - t_start))
    per_round = (time.time() - t_start) / rounds
    ctx.info("%d rounds, %.2f s per round" % (rounds, per_round))
    ctx.shot("after-soak")
    first = counts[0]
    if first["gdi_source"] != "GetGuiResources":
        ctx.wine_note("GetGuiResources is not implemented; GDI objects are counted in Wine's GDI handle table "
                      "of the process (source %s)" % first["gdi_source"])
    if first["user_source"] != "GetGuiResources":
        ctx.wine_note("GetGuiResources is not implemented and Wine has no per-process USER object count; the "
                      "process's windows are counted instead")
    if first["handle_source"] != "GetProcessHandleCount":
        ctx.wine_note("GetProcessHandleCount answers 0; handles are counted by duplicating every handle "
                      "value of the process's table (DuplicateHandle)")
    grown = [x for x in counts[-1]["classes"] if counts[-1]["classes"].count(x) > first["classes"].count(x)]
    if grown:
        ctx.info("windows of the last round that round 1 did not have: %s" % ", ".join(sorted(set(grown))))
    if "gdi_types" in first:
        ctx.info("GDI objects by type (Wine's type byte: count): round 1 %s; round %d %s" % (
            first["gdi_types"], rounds, counts[-1]["gdi_types"]))
    if wine_major() >= 10 and "gdi_types" in first:
        # Known Wine 10 gap: a window destroyed after SetWindowRgn leaves one region object behind
        # in its process (a bare program that hands each region to SetWindowRgn, as the launcher
        # does, shows the same; Wine 8 frees them). Region objects (type 04) are reported and the
        # bound applies to every other GDI object.
        def regions(c):
            return dict(item.split(":") for item in c["gdi_types"].split()).get("04", "0")
        ctx.wine_note("a window with a region (SetWindowRgn) leaves one region object behind when it is "
                      "destroyed; region objects: round 1 %s, round %d %s; the GDI bound counts the others"
                      % (regions(first), rounds, regions(counts[-1])))
        for c in counts:
            c["gdi"] -= int(regions(c))
    bounds = {"gdi": 10, "user": 10, "handles": 20, "windows": 3}
    for key, bound in bounds.items():
        values = [c[key] for c in counts]
        if first[key] < 0:
            continue
        top = values.index(max(values))
        # Which objects grew, for a GDI count past its bound (Wine's type byte: count).
        types = "; types round 1 %s, round %d %s" % (first["gdi_types"], top + 1, counts[top]["gdi_types"]) \
            if key == "gdi" and "gdi_types" in first else ""
        check(max(values) <= first[key] + bound, "%s stays within %d of round 1's" % (key, bound),
              "first %d, max %d (round %d), last %d%s" % (first[key], max(values), top + 1, values[-1], types),
              "at most %d" % (first[key] + bound))
    ctx.close_login(lau)
