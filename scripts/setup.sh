#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; installs nothing that is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libzip-dev libexpat1-dev libxlsxwriter-dev zlib1g-dev libminizip-dev
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-dejavu-core fonts-noto-core fonts-liberation fonts-noto-color-emoji
  python3 python3-openpyxl
  clang libclang-rt-14-dev clang-tidy-14
  g++-mingw-w64-x86-64
  libz-mingw-w64-dev wine wine64 dpkg-dev autoconf automake libtool
  zip unzip time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
