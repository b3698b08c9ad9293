#!/usr/bin/env bash
# Builds the Debian package dist/kalvetta_VERSION_ARCH.deb: a Release build with
# Debian's hardening flags (build-deb), staged under /usr, stripped, with the
# copyright and changelog Debian asks for. Depends comes from the shared
# libraries: those the program links and those it opens at run time.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(kalvetta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
build=build-deb
stage=$build/stage
deb=dist/kalvetta_${version}_${arch}.deb

eval "$(dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVETTA_TESTS=OFF > /dev/null
cmake --build "$build" --target kalvetta
rm -rf "$stage"
DESTDIR="$PWD/$stage" cmake --install "$build" --prefix /usr > /dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/kalvetta"
gzip -9n "$stage/usr/share/man/man1/kalvetta.1"

doc=$stage/usr/share/doc/kalvetta
mkdir -p "$doc"
cp data/copyright "$doc/copyright"
date=$(git log -1 --format=%aD 2> /dev/null || date -R)
cat > "$build/changelog" <<CHANGES
kalvetta ($version) unstable; urgency=medium

  * Packaged from the project's own build.

 -- Kalvetta maintainers <maintainers@users.noreply.c-seed-2a72b8e2.example>  $date
CHANGES
gzip -9nc "$build/changelog" > "$doc/changelog.gz"

# dpkg-shlibdeps sees only linked libraries; the ones the program opens at run
# time (their names are in the binary) are linked into a stub so it sees them too.
shlibs=$build/shlibs
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: kalvetta\n\nPackage: kalvetta\nArchitecture: any\n' > "$shlibs/debian/control"
opened=$(strings "$stage/usr/bin/kalvetta" | grep -E '^lib[A-Za-z0-9_+-]+(-[0-9.]+)?\.so\.[0-9]+$' | sort -u)
echo 'int main(void) { return 0; }' | cc -x c - -o "$shlibs/opened" -Wl,--no-as-needed \
  $(printf -- '-l:%s ' $opened)
cp "$stage/usr/bin/kalvetta" "$shlibs/kalvetta"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O kalvetta opened 2> /dev/null | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: kalvetta
Version: $version
Architecture: $arch
Maintainer: Kalvetta maintainers <maintainers@users.noreply.c-seed-2a72b8e2.example>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends, fonts-ipafont-gothic | fonts-noto-cjk
Recommends: libdecor-0-plugin-1-cairo
Section: graphics
Priority: optional
Description: lay a glass ball over a picture and save it as a bitmap
 Kalvetta shows a picture in a fixed 256 x 256 window, stretched to fill it,
 with the middle slightly enlarged and a glass ball lying on it, and writes
 what the window shows as a 24-bit Windows bitmap next to the picture.
 .
 It reads BMP, JPEG, PNG, Targa, DDS, PPM and headerless DIB files, on X11
 and Wayland, and runs without a display too.
CONTROL
mkdir -p dist
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
