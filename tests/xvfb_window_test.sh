#!/usr/bin/env bash
# Runs the built program in a real window on a virtual X display with a window
# manager, and drives it as a user would: the window must be 256 x 256, show the
# frame it saved, repaint after a minimise and restore, stay open on an ordinary
# key and close with exit code 0 on Esc.
set -euo pipefail
kalvetta=$1
fixture=${2:-}

for tool in Xvfb openbox xdotool xwininfo xprop import; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/stderr" ] && echo "program said: $(cat "$work/stderr")" >&2
  exit 1
}
# Polls a command every 0.1 s until it succeeds, at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  until "$@" > /dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
alive() { kill -0 "$1" 2> /dev/null; }
window_listed() { timeout 5 xdotool search --name '^Kalvetta$' | grep -qx "$1"; }

# A free display number, as Xvfb itself finds it (-displayfd): picking one here
# would race with other tests starting servers at the same moment.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=":$(tr -dc 0-9 < "$work/display")"
export DISPLAY=$display
unset WAYLAND_DISPLAY

openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
  || fail "openbox did not start: $(cat "$work/openbox.log")"

if [ -n "$fixture" ] && [ -f "$fixture" ]; then
  image="$work/photo.${fixture##*.}"
  cp "$fixture" "$image"
else
  image="$work/photo.bmp"
  /usr/bin/python3 -c "
from PIL import Image
im = Image.new('RGB', (64, 48), (0, 0, 255))
for y in range(8, 40):
    for x in range(8, 24): im.putpixel((x, y), (255, 0, 0))
im.save('$image')"
fi
output="${image%.*}_new.bmp"

"$kalvetta" "$image" 2> "$work/stderr" &
program=$!
pids+=("$program")

window=$(timeout 20 xdotool search --sync --name '^Kalvetta$' | head -n 1) || true
[ -n "$window" ] || fail "no window titled Kalvetta"
geometry=$(xwininfo -id "$window")
grep -q 'Width: 256$' <<< "$geometry" || fail "client width is not 256: $geometry"
grep -q 'Height: 256$' <<< "$geometry" || fail "client height is not 256: $geometry"
wait_for 10 test -s "$output" || fail "no frame written to $output"

# The window shows what was saved: the first frame, pixel for pixel.
wait_for 10 import -window "$window" "$work/shown.png" || fail "no screenshot"
/usr/bin/python3 - "$work/shown.png" "$output" <<'PY' || fail "the window does not show the saved frame"
import sys
from PIL import Image, ImageChops
shown = Image.open(sys.argv[1]).convert("RGB")
saved = Image.open(sys.argv[2]).convert("RGB")
assert shown.size == saved.size == (256, 256), (shown.size, saved.size)
assert ImageChops.difference(shown, saved).getbbox() is None, "pixels differ"
PY

# Minimised and restored, the window is exposed again and repaints the picture.
timeout 10 xdotool windowminimize --sync "$window" || fail "could not minimise"
timeout 10 xdotool windowactivate --sync "$window" || fail "could not restore"
alive "$program" || fail "the program ended on minimise or restore"
sleep 0.5
import -window "$window" "$work/restored.png" || fail "no screenshot after restore"
/usr/bin/python3 - "$work/restored.png" <<'PY' || fail "the restored window is not repainted"
import sys
from PIL import Image
shown = Image.open(sys.argv[1]).convert("L")
assert shown.size == (256, 256), shown.size
assert shown.getextrema()[1] > 40, "black window"
PY

# An ordinary key is consumed and the window stays.
timeout 10 xdotool windowactivate --sync "$window" || fail "could not activate"
timeout 10 xdotool key --window "$window" a
sleep 1
alive "$program" || fail "the program ended on the key a"
window_listed "$window" || fail "the window went away on the key a"

# Esc closes it, and the program ends with 0.
timeout 10 xdotool windowactivate --sync "$window" || fail "could not activate"
# xdotool sends the key-up after the window has gone, and complains: only the
# program's own ending counts.
timeout 10 xdotool key --window "$window" Escape 2> /dev/null || true
wait_for 20 sh -c "! kill -0 $program" || fail "the program is still running after Esc"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status after Esc"
[ ! -s "$work/stderr" ] || fail "unexpected output"
echo "xvfb window: ok"
