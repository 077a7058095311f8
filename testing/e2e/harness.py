#!/usr/bin/python3
"""End-to-end scenarios of the launcher: the shipped exe (test build: all four hosts on the
harness's loopback server) started as its own process under Wine on the harness's Xvfb, driven
with real mouse and keyboard input (xdotool) and with the probe (testing/probe), and checked
through its windows, its exit code, the files it writes, the requests the loopback server saw and
screenshots.

    harness.py --build BUILD_DIR [SCENARIO...]  run the scenarios (numbers or names; default all;
                                                NN:row for one row of a scenario's table)
    harness.py --list                           list the scenarios (and their rows)

This module is the harness's entry: the harness lies in modules beside it, one per concern, and
this one takes in all of them, so that a scenario gets what it uses with `from harness import *`:
    harness_checks.py    check, wait_for, Failure and Checks (checks that go on after one fails)
    harness_launcher.py  the launcher's processes and desktops: Env, Layouts, the window classes,
                         texts and messages, Launcher, ScaledDesktop and the prefix's LogPixels
    harness_probe.py     the probe's client (Probe)
    harness_server.py    the loopback server's control (Server)
    harness_pixels.py    pixels and screenshots: lengths at a scale, the skin package's pictures,
                         the comparisons, the login window checked at a scale
    harness_context.py   the context a scenario works in (Ctx): input, screenshots, Wine notes
    harness_runner.py    the runner: scenarios() and main()
Each scenario is a module of its own beside them, sNN_name.py, whose function sNN_name(ctx) is
the scenario (its docstring's first line the summary); the runner and the CMake file find them by
that file name (which the harness's own modules never match), so a new file is a new scenario and
a new ctest case (after the next configure). A module with a line `ROWS = (...)` is a table: each row
is a ctest case of its own (sNN_name.row) and the scenario runs the rows it is given (ctx.rows,
ctx.each_row). A module with a line `DESKTOP = "own"` runs each row on a desktop of its own
(ctx.desktop: a copy of the suite's prefix at a display scale, its own wineserver and Xvfb) and
never uses the shared screen or prefix, so it needs no desktop lock.

Environment (ctest sets it, see CMakeLists.txt): QV_HARNESS_DIR (the harness's display file),
QV_WINEPREFIX, QV_TEST_PORT. QV_E2E_SOAK_ROUNDS sets the rounds of the soak (default 50);
QV_E2E_LAUNCHER runs the scenarios against another launcher exe than BUILD_DIR/app/Quorvane.exe.

Screenshots of every stage: BUILD_DIR/screenshots/e2e/SS-NN-name.png (SS the scenario, NN the
step), so that reading them in name order shows the launcher the way a player saw it.
Lines starting "WINE:" name behaviour that differs from Windows and how the check deals with it.
The last line is the summary: "e2e: P passed, F failed in T s".
"""
# The standard modules the harness imports, which the scenarios take through the star import too.
import argparse  # noqa: F401
import importlib  # noqa: F401
import json  # noqa: F401
import os  # noqa: F401
import queue  # noqa: F401
import re  # noqa: F401
import shutil  # noqa: F401
import subprocess  # noqa: F401
import sys
import threading  # noqa: F401
import time  # noqa: F401
import traceback  # noqa: F401
import urllib.request  # noqa: F401

from harness_checks import *  # noqa: F401,F403
from harness_launcher import *  # noqa: F401,F403
from harness_probe import *  # noqa: F401,F403
from harness_server import *  # noqa: F401,F403
from harness_pixels import *  # noqa: F401,F403
from harness_context import *  # noqa: F401,F403
from harness_runner import *  # noqa: F401,F403


if __name__ == "__main__":
    # The scenarios import this file as the module "harness": the runner runs there too, so that
    # they and it share one Failure and one set of helpers.
    import harness
    sys.exit(harness.main())
