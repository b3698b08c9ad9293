#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Does nothing when they are all there already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libwayland-dev libx11-dev libfontconfig-dev libfreetype-dev
  libwebp-dev libtiff-dev libgif-dev libavif-dev libheif-dev libjxl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils x11-apps openbox wmctrl desktop-file-utils
  python3-pil python3-numpy imagemagick libjpeg-turbo-progs
  libavif-bin libheif-examples
  time groff-base
  weston libdecor-0-plugin-1-cairo fonts-ipafont-gothic tesseract-ocr tesseract-ocr-jpn
  dpkg-dev lintian appstream gtk-update-icon-cache libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
