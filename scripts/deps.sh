#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12 (as root or through sudo).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

pkgs=(wine wine32:i386 wine64 g++-mingw-w64-i686-posix binutils-mingw-w64-i686
      xvfb xdotool xauth x11-utils imagemagick cmake ninja-build g++ clang
      libclang-rt-14-dev clang-format googletest libgtest-dev locales zip unzip git base-files
      fuse3 libfuse3-dev gcc python3)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  missing+=(wine32:i386)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}" >/dev/null
fi
