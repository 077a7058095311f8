#!/usr/bin/env bash
# Installs everything the build, the tests and the run command need on a Debian 12 machine.
# Idempotent and quiet: a second run checks the package list and returns in seconds.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

PKGS=(
  cmake make g++ clang libclang-rt-14-dev llvm
  gcc-multilib g++-multilib libc6-dev-i386 lib32stdc++-12-dev lib32z1-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  libz-mingw-w64-dev zlib1g-dev libstb-dev
  googletest libgtest-dev
  libpng-dev libjpeg62-turbo-dev libpugixml-dev
  wine wine32:i386 xvfb xdotool x11-utils imagemagick
  fonts-wqy-microhei
  python3 python3-pil zip unzip
  osslsigncode openssl
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PKGS[@]}"; do
  # dpkg-query prints "install ok installed" for a package that is fully there.
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
