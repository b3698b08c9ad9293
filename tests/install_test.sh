#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs is there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
for f in bin/kalvetta share/applications/kalvetta.desktop \
         share/icons/hicolor/scalable/apps/kalvetta.svg share/man/man1/kalvetta.1; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/kalvetta" ] || fail "bin/kalvetta is not executable"
desktop-file-validate "$prefix/share/applications/kalvetta.desktop"
grep -qx 'Exec=kalvetta %f' "$prefix/share/applications/kalvetta.desktop" || fail "Exec line"
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/kalvetta.1" 2>&1)
[ -z "$warnings" ] || fail "man page: $warnings"
echo "install: ok"
