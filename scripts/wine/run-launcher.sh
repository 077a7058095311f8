#!/usr/bin/env bash
# Starts the launcher under the project's Wine prefix: run-launcher.sh EXE OUTDIR
# With DISPLAY set it runs on that display until the launcher exits. Without one it runs on a
# private Xvfb, saves a screenshot after a few seconds, prints its path and stops everything.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe=$(readlink -f "$1") out=$2
mkdir -p "$out"
out=$(readlink -f "$out")
source "$here/env.sh"
qv_wine_prefix_init

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $exe on $DISPLAY"
  exec wine "$exe"
fi

"$here/harness.sh" stop "$out/harness" >/dev/null 2>&1 || true
fifo="$out/displayfd"; rm -f "$fifo"; mkfifo "$fifo"
setsid Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5>"$fifo" </dev/null >"$out/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 num <"$fifo"; rm -f "$fifo"
export DISPLAY=":$num"
echo "Starting $exe on a private display $DISPLAY (no DISPLAY was set)"
wine "$exe" </dev/null >"$out/launcher.log" 2>&1 &
launcher=$!
sleep "${QV_RUN_SECONDS:-6}"
shot="$out/launcher.png"
"$here/screenshot.sh" "$shot" "$DISPLAY" >/dev/null
if kill -0 "$launcher" 2>/dev/null; then
  echo "The launcher is running; screenshot: $shot"
else
  wait "$launcher" && rc=0 || rc=$?
  echo "The launcher exited with code $rc; screenshot: $shot"
fi
wineserver -k 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
