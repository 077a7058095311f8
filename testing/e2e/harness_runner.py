"""The end-to-end harness's runner: finds the scenario modules beside it (sNN_name.py, with their
tables of rows and desktops), runs the ones asked for, each in a context of its own, and prints
a line per scenario and the summary.
"""
import argparse
import importlib
import os
import re
import time
import traceback

from harness_checks import Failure
from harness_context import Ctx
from harness_launcher import HERE, SOURCE, Env, leftovers


def scenarios():
    """(number, name, function, module) of every scenario module beside the harness, in number
    order. A module may hold a table of rows (ROWS = ("dpi96", ...)), each a ctest case of its
    own ("NN:row" runs one), and may run on desktops of its own (DESKTOP = "own"): it then never
    touches the shared desktop or prefix, and so needs no desktop lock."""
    found = []
    for f in sorted(os.listdir(HERE)):
        m = re.match(r"s(\d\d)_(\w+)\.py$", f)
        if m:
            module = importlib.import_module(f[:-3])
            found.append((int(m.group(1)), m.group(2), getattr(module, f[:-3]), module))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build", "win"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("scenarios", nargs="*")
    args = ap.parse_args()
    all_scenarios = scenarios()
    if args.list:
        for n, name, fn, module in all_scenarios:
            rows = getattr(module, "ROWS", ())
            print("%2d %-22s %s%s" % (n, name, fn.__doc__.split("\n")[0],
                                      (" [rows: %s]" % ", ".join(rows)) if rows else ""))
        return 0
    # A word is a scenario's number or name, with ":row" for one row of its table.
    picked = {}
    for w in args.scenarios:
        key, _, row = w.partition(":")
        picked.setdefault(key, []).append(row)

    def rows_of(n, name, module):
        asked = picked.get("%d" % n, []) + picked.get("%02d" % n, []) + picked.get(name, [])
        table = list(getattr(module, "ROWS", ()))
        if "" in asked or not asked:
            return table
        unknown = [r for r in asked if r not in table]
        if unknown:
            raise SystemExit("e2e: scenario %02d has no row %s (rows: %s)" % (n, ", ".join(unknown), ", ".join(table)))
        return [r for r in table if r in asked]
    chosen = [s for s in all_scenarios
              if not args.scenarios or any(k in picked for k in ("%d" % s[0], "%02d" % s[0], s[1]))]
    if not chosen:
        print("e2e: no scenario matches %s (see --list)" % " ".join(args.scenarios))
        return 2
    env = Env(args.build)
    if any(getattr(module, "DESKTOP", "shared") == "shared" for _, _, _, module in chosen):
        leftovers(env)
    t0 = time.time()
    passed, failed = [], []
    for n, name, fn, module in chosen:
        print("== %02d %s: %s" % (n, name, fn.__doc__.split("\n")[0]), flush=True)
        ts = time.time()
        ctx = Ctx(env, n, name, shared=getattr(module, "DESKTOP", "shared") == "shared",
                  rows=rows_of(n, name, module))
        try:
            fn(ctx)
            passed.append(name)
            print("PASS %02d %s (%.1f s)" % (n, name, time.time() - ts), flush=True)
        except Exception as e:
            failed.append(name)
            try:
                if ctx.shared:
                    ctx.shot("FAILED")
            except Exception:
                pass
            if isinstance(e, Failure):
                print("FAIL %02d %s: %s" % (n, name, e), flush=True)
            else:
                print("FAIL %02d %s: %s" % (n, name, traceback.format_exc()), flush=True)
        finally:
            ctx.close()
    print("e2e: %d passed, %d failed%s in %.1f s" % (len(passed), len(failed),
                                                    (" (" + ", ".join(failed) + ")") if failed else "",
                                                    time.time() - t0), flush=True)
    return 1 if failed else 0
