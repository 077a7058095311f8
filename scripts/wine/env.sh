# Sourced by the Wine wrappers: a private prefix inside the build tree, never the user's own.
#   QV_WINEPREFIX  the prefix folder (default: <repo>/build/wineprefix)
QV_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WINEPREFIX="${QV_WINEPREFIX:-$QV_REPO/build/wineprefix}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts; the browser control runs without an HTML engine. No
# winemenubuilder: it turns every shortcut saved on a desktop of the prefix (the launcher's
# "Quorvane.lnk") into a .desktop file in the Linux user's own desktop and menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
# Wine maps file names through the locale's character set: without a UTF-8 locale (a fresh
# system sets none) a name such as "缓存.bin" cannot be created. C.UTF-8 is always there.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

# Creates the prefix once: wineboot, then the font substitutes that let the layouts' faces
# ("微软雅黑", "宋体") resolve to the installed CJK font.
# Also: windows unmanaged by a window manager. There is none on the private Xvfb, and Wine would
# otherwise wait about 2 s for one on every hide and destroy of a framed window.
# Also: the user's shell folders (Desktop, Documents…) are folders of the prefix, not Wine's links
# to the Linux home, so the tests see (and write) only the prefix's own desktop.
# And no pointer grab for cursor clipping: on the private Xvfb there is no taskbar, so a maximised
# borderless window (the game window) covers the whole screen, and Wine 10 clips the cursor to
# such a "fullscreen" window. Its grab fails there and is retried without end inside
# PeekMessage/GetMessage (WM_WINE_CLIPCURSOR, clip and unclip in turn): the thread never gets a
# message again, and a message box that closed leaves an unpainted hole.
QV_PREFIX_MARK=".qv-ready-4"
qv_wine_prefix_init() {
  if [ -f "$WINEPREFIX/$QV_PREFIX_MARK" ]; then return 0; fi
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$WINEPREFIX/../wineboot.log" 2>&1 || true
  fi
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
  local reg="$WINEPREFIX/qv-fonts.reg"
  /usr/bin/python3 - "$reg" <<'PY'
import sys
face = "WenQuanYi Micro Hei"
subs = ["微软雅黑", "Microsoft YaHei", "宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei",
        "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "Segoe UI"]
lines = ["Windows Registry Editor Version 5.00", "",
         r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]"]
lines += ['"%s"="%s"' % (s, face) for s in subs]
lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
lines += ['"%s"="%s"' % (s, face) for s in subs[:8]]
lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]", '"ShowCrashDialog"=dword:00000000']
lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Managed"="N"', '"GrabPointer"="N"', ""]
open(sys.argv[1], "w", encoding="utf-16").write("\r\n".join(lines))
PY
  wine regedit /S "$reg" >/dev/null 2>&1 || true
  wineserver -w
  touch "$WINEPREFIX/$QV_PREFIX_MARK"
}
