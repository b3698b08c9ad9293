#!/usr/bin/env bash
# Runs the built program without a display against the file system's awkward cases:
# what it says on standard error, its exit status, and that no file is lost, torn or
# left behind.
set -euo pipefail
kalvetta=$1
fixture=$2

work=$(mktemp -d)
cleanup() {
  if mountpoint -q "$work/full" 2>/dev/null; then umount "$work/full"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run NAME INPUT: runs the program on INPUT with no display; its status in $status, its
# standard error in $work/NAME.err.
run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$kalvetta" "$2" 2> "$work/$1.err" || status=$?
}
expect_line() {  # expect_line NAME TEXT: the only line on standard error is TEXT
  [ "$(cat "$work/$1.err")" = "$2" ] || fail "$1: said '$(cat "$work/$1.err")', not '$2'"
}
no_leftovers() {  # no temporary file in the folder
  ! ls -A "$1" | grep -q '^\.~' || fail "a temporary file was left in $1: $(ls -A "$1")"
}

# Images that cannot be read: the line names the file and the reason, the black frame
# is still written, and the status is 1.
printf 'garbage' > "$work/bad.png"
run bad "$work/bad.png"
[ "$status" -eq 1 ] || fail "exit code $status for a bad image"
expect_line bad "Kalvetta: $work/bad.png: not an image of a known kind"
[ "$(stat -c %s "$work/bad_new.bmp")" -eq 196662 ] || fail "no frame for a bad image"
run missing "$work/missing.jpg"
[ "$status" -eq 1 ] || fail "exit code $status for a missing image"
expect_line missing "Kalvetta: $work/missing.jpg: No such file or directory"
head -c 9000 "$fixture" > "$work/cut.jpg"
run cut "$work/cut.jpg"
[ "$status" -eq 0 ] || fail "exit code $status for a cut JPEG, which gives what it holds"

# An output name that leads back to the input, through either kind of link: skipped.
cp "$fixture" "$work/a.jpg"
ln -s a.jpg "$work/a_new.bmp"
cp "$fixture" "$work/b.jpg"
ln "$work/b.jpg" "$work/b_new.bmp"
for name in a b; do
  run "link_$name" "$work/$name.jpg"
  [ "$status" -eq 1 ] || fail "exit code $status for an output linked to the input ($name)"
  expect_line "link_$name" "Kalvetta: $work/${name}_new.bmp: is the input image itself; not written"
  cmp -s "$fixture" "$work/$name.jpg" || fail "the input $name.jpg was changed"
done
[ -L "$work/a_new.bmp" ] || fail "the link at the output name was replaced"

# A FIFO at the output name: refused at once, not waited on.
cp "$fixture" "$work/f.jpg"
mkfifo "$work/f_new.bmp"
run fifo "$work/f.jpg"
[ "$status" -eq 1 ] || fail "exit code $status for a FIFO at the output name"
expect_line fifo "Kalvetta: $work/f_new.bmp: not a regular file"
no_leftovers "$work"

# A folder the user may not write to (root may write anywhere, so run as nobody).
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
  mkdir "$work/locked" && cp "$fixture" "$work/locked/photo.jpg" && chmod 755 "$work/locked"
  chmod 711 "$work"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY setpriv --reuid=65534 --regid=65534 --clear-groups \
    timeout 60 "$kalvetta" "$work/locked/photo.jpg" 2> "$work/locked.err" || status=$?
  [ "$status" -eq 1 ] || fail "exit code $status for an unwritable folder"
  expect_line locked "Kalvetta: $work/locked/photo_new.bmp: Permission denied"
fi

# A full disk keeps the bitmap that was there, whole, and leaves no temporary file.
if [ "$(id -u)" -eq 0 ] && mkdir "$work/full" && mount -t tmpfs -o size=320k tmpfs "$work/full" 2>/dev/null; then
  cp "$fixture" "$work/full/photo.jpg"
  run full_first "$work/full/photo.jpg"
  [ "$status" -eq 0 ] || fail "exit code $status for the first run on the small disk"
  cp "$work/full/photo_new.bmp" "$work/good.bmp"
  dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null || true
  run full "$work/full/photo.jpg"
  [ "$status" -eq 1 ] || fail "exit code $status on a full disk"
  expect_line full "Kalvetta: $work/full/photo_new.bmp: No space left on device"
  cmp -s "$work/good.bmp" "$work/full/photo_new.bmp" || fail "a full disk damaged the old bitmap"
  no_leftovers "$work/full"
  umount "$work/full"
fi

# Signals during the run: the output is always the old bitmap or the new one, never
# torn, and no temporary file is left.
mkdir "$work/signals"
cp "$fixture" "$work/signals/photo.jpg"
printf 'garbage' > "$work/signals/other.png"
run signals_old "$work/signals/other.png" || true
cp "$work/signals/other_new.bmp" "$work/old.bmp"
run signals_new "$work/signals/photo.jpg"
cp "$work/signals/photo_new.bmp" "$work/new.bmp"
cmp -s "$work/old.bmp" "$work/new.bmp" && fail "the old and the new bitmap are alike"
signals=(TERM INT HUP)
for i in $(seq 1 45); do
  cp "$work/old.bmp" "$work/signals/photo_new.bmp"
  env -u DISPLAY -u WAYLAND_DISPLAY "$kalvetta" "$work/signals/photo.jpg" 2> /dev/null &
  pid=$!
  sleep "0.0$((RANDOM % 40))"
  kill -"${signals[i % 3]}" "$pid" 2> /dev/null || true
  wait "$pid" || true
  cmp -s "$work/signals/photo_new.bmp" "$work/old.bmp" ||
    cmp -s "$work/signals/photo_new.bmp" "$work/new.bmp" ||
    fail "SIG${signals[i % 3]} left a torn bitmap (run $i)"
  no_leftovers "$work/signals"
done
echo "file safety: ok"
