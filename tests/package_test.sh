#!/usr/bin/env bash
# Builds the Debian package and checks it as a user of a fresh machine would
# meet it: lintian finds no errors, apt installs it with its dependencies, it
# runs from PATH without a display, Open With offers it, and removing it leaves
# none of its files and no Open With entry behind. It installs into the system,
# so it runs as root only (CI); elsewhere it is skipped (exit 77).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
! dpkg-query -W -f='${Status}' kalvetta 2> /dev/null | grep -q 'install ok installed' \
  || fail "kalvetta is already installed; this test would remove it"

deb=$(bash scripts/make-deb.sh | tail -n 1)
lintian --fail-on error "$deb" || fail "lintian reports errors"

export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 install -y -q "./$deb" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"; apt-get -o DPkg::Lock::Timeout=600 remove -y -q kalvetta > /dev/null 2>&1 || true' EXIT
dpkg-query -L kalvetta > "$work/files"

[ "$(command -v kalvetta)" = /usr/bin/kalvetta ] || fail "kalvetta is not on PATH"
cp samples/sample.jpg "$work/photo.jpg"
env -u DISPLAY -u WAYLAND_DISPLAY kalvetta "$work/photo.jpg" 2> "$work/stderr" \
  || fail "exit code $? from the installed program"
[ "$(stat -c %s "$work/photo_new.bmp")" -eq 196662 ] || fail "no bitmap from the installed program"
[ ! -s "$work/stderr" ] || fail "the installed program said: $(cat "$work/stderr")"
appstreamcli validate --no-net /usr/share/metainfo/org.kalvetta.Kalvetta.metainfo.xml > /dev/null \
  || fail "the installed metainfo does not validate"
offered=$(env -i HOME="$work" PATH=/usr/bin:/bin gio mime image/png)
grep -q kalvetta.desktop <<< "$offered" || fail "Open With does not offer it: $offered"

apt-get -o DPkg::Lock::Timeout=600 remove -y -q kalvetta > /dev/null
left=$(while read -r f; do if [ -e "$f" ] && [ ! -d "$f" ]; then echo "$f"; fi; done < "$work/files")
[ -z "$left" ] || fail "left behind after removal: $left"
! dpkg-query -W -f='${Status}' kalvetta 2> /dev/null | grep -q installed \
  || fail "still registered: $(dpkg-query -W -f='${Status}' kalvetta)"
! grep -qs kalvetta /usr/share/applications/mimeinfo.cache || fail "Open With still lists it"
offered=$(env -i HOME="$work" PATH=/usr/bin:/bin gio mime image/png)
! grep -q kalvetta.desktop <<< "$offered" || fail "Open With still offers it"
echo "package: ok"
