#!/usr/bin/env bash
# Installs everything the build, the tests and the run command need on Debian 12 (bookworm) or
# Debian 13 (trixie), starting from a minimal system: make and cmake included.
# Idempotent and quiet: when everything is there it runs one dpkg query and returns at once.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

# Names that exist on both releases: the version-less libclang-rt-dev, and g++-multilib, which
# brings the release's own lib32stdc++-N-dev.
PKGS=(
  cmake make g++ clang clang-format libclang-rt-dev llvm
  gcc-multilib g++-multilib libc6-dev-i386 lib32z1-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  libz-mingw-w64-dev zlib1g-dev libstb-dev
  googletest libgtest-dev
  libpng-dev libjpeg62-turbo-dev libpugixml-dev
  wine wine32:i386 xvfb xdotool x11-utils imagemagick
  fonts-wqy-microhei
  python3 python3-pil zip unzip
  osslsigncode openssl ca-certificates git
)

# Other programs may run apt or dpkg on the same machine: wait for the locks instead of failing.
LOCK_WAIT=600
APT=(apt-get -o "DPkg::Lock::Timeout=$LOCK_WAIT" -y -qq)

# Runs a command that takes a dpkg or apt lock, again while another process holds that lock
# (apt-get update and dpkg --add-architecture do not wait by themselves).
with_lock_retry() {
  local log; log=$(mktemp)
  local deadline=$((SECONDS + LOCK_WAIT))
  while true; do
    if "$@" >"$log" 2>&1; then rm -f "$log"; return 0; fi
    if grep -qiE 'lock|resource temporarily unavailable' "$log" && [ $SECONDS -lt $deadline ]; then
      sleep 2; continue
    fi
    cat "$log" >&2; rm -f "$log"; return 1
  done
}

need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi

# One query for the whole list. binary:Package carries ":i386" for foreign packages, as named
# above, and ":amd64" for native Multi-Arch: same ones, which the list names without it.
native_arch=$(dpkg --print-architecture)
declare -A have=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then have[${name%:"$native_arch"}]=1; fi
done < <(dpkg-query -W -f='${binary:Package}\t${Status}\n' "${PKGS[@]}" 2>/dev/null || true)

missing=()
for p in "${PKGS[@]}"; do
  if [ -z "${have[$p]:-}" ]; then missing+=("$p"); fi
done

if [ "${#missing[@]}" -eq 0 ] && [ "$need_i386" = 0 ]; then
  exit 0
fi

if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
  echo "setup: missing packages and no sudo; run this once as root: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$need_i386" = 1 ]; then
  with_lock_retry $SUDO dpkg --add-architecture i386
fi
echo "setup: installing ${missing[*]}"
with_lock_retry $SUDO "${APT[@]}" update
with_lock_retry $SUDO env DEBIAN_FRONTEND=noninteractive "${APT[@]}" install --no-install-recommends "${missing[@]}"
echo "setup: done"
