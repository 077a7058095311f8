#!/usr/bin/env bash
# Saves a PNG of the whole X screen: screenshot.sh OUT.png [DISPLAY]
set -euo pipefail
out=$1
disp=${2:-${DISPLAY:-}}
[ -n "$disp" ] || { echo "screenshot: no display" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
/usr/bin/import -display "$disp" -window root "$out"
echo "$out"
