#!/usr/bin/env bash
# The pictures of docs/ from the current exe: screenshots.sh BUILD_WIN OUT
# Starts the Windows tests' harness (Xvfb, the prefix's wineserver, the loopback server) in
# BUILD_WIN/docs-harness, runs screenshots.py and stops the harness again on every way out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build=$(readlink -f "$1") out=$2
port=$(cat "$build/../test-port")
dir="$build/docs-harness"
trap '"$root/scripts/wine/harness.sh" stop "$dir" >/dev/null 2>&1 || true' EXIT
"$root/scripts/wine/harness.sh" start "$dir" "$port" "$build/testing/standins/IEXPLORE.exe" >/dev/null
QV_HARNESS_DIR="$dir" QV_WINEPREFIX="$(dirname "$build")/wineprefix" QV_TEST_PORT="$port" \
  /usr/bin/python3 "$here/screenshots.py" --build "$build" --out "$out"
