#!/usr/bin/env bash
# Test fixture of the cache cleaner: Unix symbolic links to a folder outside the Wine prefix's
# browser cache folder, made inside it (Wine lists them as FILE_ATTRIBUTE_DIRECTORY |
# FILE_ATTRIBUTE_REPARSE_POINT); the target holds sentinels that must survive the clean.
# Wine's CreateSymbolicLinkW reports success but makes no link, hence this step from Linux.
# usage: cache_links_fixture.sh make|clean WINEPREFIX
set -euo pipefail
cmd=$1 prefix=$2
drive="$prefix/drive_c"
cache="$drive/users/$(id -un)/AppData/Local/Microsoft/Windows/INetCache"
outside="$drive/qv_cache_outside"
rm -rf "$outside" "$cache/qv_link_dir" "$cache/qv_links_sub"
if [ "$cmd" = make ]; then
  mkdir -p "$cache/qv_links_sub" "$outside/inner"
  echo sentinel >"$outside/sentinel.txt"
  echo inner >"$outside/inner/inner.txt"
  ln -s "$outside" "$cache/qv_link_dir"
  ln -s "$outside" "$cache/qv_links_sub/deeper_link"
  echo "cache links made in $cache"
fi
