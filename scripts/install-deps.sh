#!/usr/bin/env bash
# Installs every Debian package Tessaly needs to build, test, fuzz, benchmark and package itself.
# Idempotent: asks apt-get only for packages that are not installed yet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config g++
  libgtest-dev libgmock-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libopenjp2-7-dev
  libwebp-dev libheif-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  qt6-base-dev
  xvfb xauth xdotool imagemagick weston qt6-wayland qt6-xdgdesktopportal-platformtheme
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n gettext
  clang libclang-rt-14-dev
  python3-pil
  webp libheif-examples libavif-bin
  libjxl-dev libjxl-tools libraw-dev libraw-bin libimage-exiftool-perl liblcms2-dev liblcms2-utils libgs-common
  dpkg-dev fakeroot file librsvg2-bin desktop-file-utils appstream lintian man-db groff-base
  bash-completion shared-mime-info parallel strace shellcheck
  ffmpeg
  gifsicle libtiff-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
