#!/usr/bin/python3
"""A signed launcher starts under Wine and shows its login window.

    signed_start_win_test.py --build WIN_BUILD_DIR --work WORK

Signs a copy of the test build's exe (all hosts on the harness's loopback server) the way
make dist does (dist.py sign, a throwaway CA's code-signing certificate), verifies it, starts
it through the end-to-end scenarios' means (testing/e2e) and waits for the login window with its
web login pane; then closes it with its close button and expects exit code 0.
"""
import argparse
import os
import subprocess
import sys

# The modules beside this script are imported without leaving compiled copies in the source
# tree (they would count as uncommitted changes there).
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing", "e2e"))
import harness  # noqa: E402
import testkeys  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    keys = testkeys.make(os.path.join(work, "keys"))
    unsigned = os.path.join(os.path.abspath(args.build), "app", "Quorvane.exe")
    signed = os.path.join(work, "Quorvane-signed.exe")
    if os.path.exists(signed):
        os.remove(signed)
    env = dict(os.environ, SIGN_KEY=keys["key"], SIGN_CERT=keys["cert"])
    for var in ("SIGN_PFX", "SIGN_PASS", "SIGN_PASS_FILE", "SIGN_TIMESTAMP_URL"):
        env.pop(var, None)
    res = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "dist.py"), "sign", unsigned, signed], env=env,
                         capture_output=True, text=True)
    harness.check(res.returncode == 0, "dist.py sign", res.stdout + res.stderr, 0)
    res = subprocess.run(["osslsigncode", "verify", "-CAfile", keys["ca"], "-in", signed], capture_output=True,
                         text=True)
    harness.check(res.returncode == 0 and "Signature verification: ok" in res.stdout, "the copy's signature verifies",
              res.stdout[-800:], "Signature verification: ok")

    env = harness.Env(args.build)
    harness.leftovers(env)
    ctx = harness.Ctx(env, 90, "signed_start")
    try:
        lau = ctx.start(signed, "signed")
        lw, pw = lau.wait_ready()
        ctx.shot("signed-login-window")
        r = lw["rect"]
        harness.check(lw["visible"] and lw["caption"] == "Quorvane", "the signed exe's login window is shown",
                  (lw["visible"], lw["caption"]), (True, "Quorvane"))
        size = list(env.layouts.login().size)
        harness.check([r[2] - r[0], r[3] - r[1]] == size, "the login window's size", [r[2] - r[0], r[3] - r[1]], size)
        harness.check(pw["visible"], "its web login pane is shown", pw["visible"], True)
        ctx.close_login(lau)
    finally:
        ctx.close()
    print("the signed launcher showed its login window and exited with 0")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except harness.Failure as e:
        print("FAIL %s" % e)
        sys.exit(1)
