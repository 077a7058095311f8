#!/bin/sh
# Regenerates every picture of the skin and the program icon from their sources:
#   skintools/art/*.py   the drawings (PIL; fonts from fonts-wqy-microhei and fonts-dejavu-core)
#   skintools/art/make-ico.py the icon, from the portrait masters in skin/art/
# The results are committed, so a build needs none of this. Two runs write the same bytes.
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
/usr/bin/python3 "$root/skintools/art/make_art.py" "$root/skin"
/usr/bin/python3 "$root/skintools/art/make-ico.py" "$root/skin/art/logo_master.png" "$root/skin/art/logo_master_small.png" \
  "$root/skin/game.ico"
