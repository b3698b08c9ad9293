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

# A sanitizer build reports leaks at exit; libdbus under SDL keeps one buffer.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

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

# Starts the program on the image and finds its window: sets program and window.
# xdotool dies of an X error when a window it looks at vanishes meanwhile (the
# window manager's frame of a program that just ended), so the search is retried.
start_program() {
  "$kalvetta" "$image" 2> "$work/stderr" &
  program=$!
  pids+=("$program")
  window=""
  for attempt in 1 2 3 4 5; do
    window=$(timeout 10 xdotool search --sync --name '^Kalvetta$' 2> /dev/null | head -n 1) || true
    [ -n "$window" ] && return
    alive "$program" || break
  done
  fail "no window titled Kalvetta"
}
# Presses and releases a key on the focused window through XTEST. xdotool's
# --window form looks the window up again for the release and dies if the key
# closed it, leaving the key held down in the server for the next program.
press_closing_key() {
  timeout 10 xdotool windowactivate --sync "$window" || fail "could not activate"
  timeout 10 xdotool keydown "$1"
  timeout 10 xdotool keyup "$1"
}
expect_clean_exit() {
  wait_for 20 sh -c "! kill -0 $program" || fail "the program is still running after $1"
  local status=0
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after $1"
  [ ! -s "$work/stderr" ] || fail "unexpected output after $1"
}

start_program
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
xwininfo -id "$window" > /dev/null 2>&1 || fail "the window went away on the key a"

# Esc closes it, and the program ends with 0.
press_closing_key Escape
expect_clean_exit Esc

# So does the window manager's close request (Alt+F4 under openbox).
start_program
press_closing_key alt+F4
expect_clean_exit Alt+F4
echo "xvfb window: ok"
