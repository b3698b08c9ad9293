#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs is there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
for f in bin/kalvetta share/applications/kalvetta.desktop \
         share/icons/hicolor/scalable/apps/kalvetta.svg share/man/man1/kalvetta.1 \
         share/metainfo/org.kalvetta.Kalvetta.metainfo.xml \
         share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/kalvetta.png; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/kalvetta" ] || fail "bin/kalvetta is not executable"
desktop-file-validate "$prefix/share/applications/kalvetta.desktop"
grep -qx 'Exec=kalvetta %f' "$prefix/share/applications/kalvetta.desktop" || fail "Exec line"
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/kalvetta.1" 2>&1)
[ -z "$warnings" ] || fail "man page: $warnings"
grep -qx 'StartupNotify=true' "$prefix/share/applications/kalvetta.desktop" || fail "StartupNotify"
appstreamcli validate --no-net "$prefix/share/metainfo/org.kalvetta.Kalvetta.metainfo.xml" > /dev/null \
  || fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.kalvetta.Kalvetta.metainfo.xml")"

# A user's own install: the install refreshes the caches, so Open With offers the
# entry for the picture types (gio reads the prefix's mimeinfo.cache).
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
cmake --install "$build" --prefix "$home/.local" > /dev/null
grep -q '^image/png=.*kalvetta.desktop' "$home/.local/share/applications/mimeinfo.cache" \
  || fail "no mimeinfo.cache entry for image/png"
[ -f "$home/.local/share/icons/hicolor/icon-theme.cache" ] || fail "no icon cache"
# gio leaves out entries whose program is not on PATH.
offered=$(env -i HOME="$home" XDG_DATA_DIRS="$home/none" PATH="$home/.local/bin:$PATH" gio mime image/png)
grep -q 'kalvetta.desktop' <<< "$offered" || fail "gio mime image/png: $offered"
echo "install: ok"
