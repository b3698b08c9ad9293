#!/usr/bin/env bash
# Runs the built program on Wayland: a weston compositor with its X11 backend in
# a virtual X display (which gives a seat), the program given WAYLAND_DISPLAY
# only. The window shows, pixel for pixel, the bitmap it saved, and Esc ends it
# with exit code 0; so does the close box of its title bar. SDL_VIDEODRIVER=wayland
# picks Wayland with an X display named too. Without an argument, the message
# box reads back by OCR and Return confirms it. Under weston's headless backend,
# which offers no seat, the program goes on without a window and says so once.
# Arguments: the program, the sample picture, the folder for the screenshots.
set -euo pipefail
kalvetta=$1
fixture=$2
artifacts=$3
required_tools="weston import"
source "$(dirname "$0")/xvfb_common.sh"
# SDL unloads libdecor and its plugin's cairo and pango at its end, before a leak check
# could name them, and what they keep then reads as unknown leaks. Memory errors are
# still caught here; leaks in the code it shares with X11 are checked by the X11 tests.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

mkdir -p "$artifacts" "$work/xdg"
chmod 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"
run="$work/run"
mkdir "$run"
cp "$fixture" "$run/photo.jpg"

# A virtual X display without a window manager: weston's window then covers it
# from the top left, and the root's screenshot shows what weston shows.
: > "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3> "$work/display" \
  > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start"
x_display=":$(tr -dc 0-9 < "$work/display")"
wait_for 5 env DISPLAY="$x_display" xprop -root || fail "Xvfb cannot be opened"

# Starts weston with the given backend on a socket of its own.
start_weston() {
  local name=$1
  shift
  DISPLAY=$x_display weston --socket="$name" --idle-time=0 "$@" > "$work/$name.log" 2>&1 &
  pids+=($!)
  wait_for 20 test -S "$XDG_RUNTIME_DIR/$name" || fail "weston did not start: $(cat "$work/$name.log")"
}
start_weston seat --backend=x11-backend.so --use-pixman --width=800 --height=600
sleep 1  # the shell's panel and background come up just after the socket

# weston draws the pointer into its output, so a pointer over the picture would spoil
# the screenshot; it waits on the panel, where no window goes. weston's output still
# takes the keyboard from the X display, since the pointer is inside it.
park_pointer() { DISPLAY=$x_display xdotool mousemove 790 10; }
# Runs the program on the compositor with the given extra environment.
start_on_wayland() {
  park_pointer
  (cd "$run" && exec env -u DISPLAY WAYLAND_DISPLAY=seat "$@" "$kalvetta" "${args[@]}") \
    2> "$work/stderr" &
  program=$!
  pids+=("$program")
}
# Takes a screenshot of the X display into $1 and checks that it holds the
# bitmap $2 pixel for pixel somewhere; prints the picture's top-left corner.
screen_shows() {
  DISPLAY=$x_display import -window root "$1" 2> /dev/null && /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
import numpy as np
from PIL import Image
screen = np.asarray(Image.open(sys.argv[1]).convert("RGB"))
picture = np.asarray(Image.open(sys.argv[2]).convert("RGB"))
first = picture[0].tobytes()
for y in range(screen.shape[0] - picture.shape[0] + 1):
    row = screen[y].tobytes()
    x = row.find(first)
    while x >= 0:
        if x % 3 == 0 and np.array_equal(screen[y:y + 256, x // 3:x // 3 + 256], picture):
            print(x // 3, y)
            sys.exit(0)
        x = row.find(first, x + 1)
sys.exit(1)
PY
}
expect_shown() {
  local tries=50
  until corner=$(screen_shows "$1" "$2"); do
    tries=$((tries - 1))
    if [ "$tries" -eq 0 ]; then
      cp "$1" "$artifacts/not-shown-$(basename "$1")" 2> /dev/null || true
      fail "the screen does not show $2 (last screenshot: $artifacts/not-shown-$(basename "$1"))"
    fi
    sleep 0.1
  done
}
weston_key() {
  DISPLAY=$x_display timeout 10 xdotool keydown "$1"
  DISPLAY=$x_display timeout 10 xdotool keyup "$1"
}

args=("$run/photo.jpg")
start_on_wayland
wait_for 10 whole_bitmap "$run/photo_new.bmp" || fail "no frame written to photo_new.bmp"
expect_shown "$artifacts/wayland_window.png" "$run/photo_new.bmp"
weston_key Escape
expect_clean_exit "Esc on Wayland"

# The close box sits at the right end of the title bar above the picture.
rm "$run/photo_new.bmp"
start_on_wayland
wait_for 10 whole_bitmap "$run/photo_new.bmp" || fail "no frame written the second time"
expect_shown "$work/second.png" "$run/photo_new.bmp"
read -r left top <<< "$corner"
# weston's X11 backend passes on how far the X pointer moves, not where it is, so the
# two drift apart wherever weston holds its pointer at an edge: pushed into opposite
# corners first, they meet.
for corner_point in "0 0" "799 599"; do
  DISPLAY=$x_display xdotool mousemove $corner_point
  sleep 0.1
done
DISPLAY=$x_display xdotool mousemove $((left + 256 - 16)) $((top - 12))
sleep 0.3
DISPLAY=$x_display xdotool click 1
expect_clean_exit "the close box on Wayland"

# With an X display named too, SDL_VIDEODRIVER=wayland still gives a Wayland window.
rm "$run/photo_new.bmp"
park_pointer
(cd "$run" && exec env DISPLAY="$x_display" WAYLAND_DISPLAY=seat SDL_VIDEODRIVER=wayland \
  "$kalvetta" "$run/photo.jpg") 2> "$work/stderr" &
program=$!
pids+=("$program")
wait_for 10 whole_bitmap "$run/photo_new.bmp" || fail "no frame written with SDL_VIDEODRIVER=wayland"
expect_shown "$work/driver.png" "$run/photo_new.bmp"
DISPLAY=$x_display xdotool search --name '^Kalvetta$' > /dev/null 2>&1 \
  && fail "SDL_VIDEODRIVER=wayland gave an X window"
weston_key Escape
expect_clean_exit "Esc with SDL_VIDEODRIVER=wayland"

# The message box on Wayland.
if command -v tesseract > /dev/null && tesseract --list-langs 2> /dev/null | grep -qx jpn; then
  args=()
  start_on_wayland
  tries=50
  until DISPLAY=$x_display import -window root "$artifacts/wayland_message_box.png" 2> /dev/null \
      && tesseract "$artifacts/wayland_message_box.png" - -l jpn 2> /dev/null | tr -d ' \n' \
      | grep -q 'ファイルの.*専用です'; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "no readable message box on Wayland"
    sleep 0.2
  done
  weston_key Return
  expect_clean_exit "Return on the message box on Wayland"
fi

# No seat: weston's headless backend. The bitmap is written all the same.
rm -f "$run/photo_new.bmp"
start_weston noseat --backend=headless-backend.so
(cd "$run" && exec env -u DISPLAY WAYLAND_DISPLAY=noseat timeout 60 "$kalvetta" "$run/photo.jpg") \
  2> "$work/stderr" || fail "exit code $? without a seat"
whole_bitmap "$run/photo_new.bmp" || fail "no frame written without a seat"
[ "$(cat "$work/stderr")" = "Kalvetta: Wayland display noseat: the compositor offers no seat; going on without a window" ] \
  || fail "without a seat it said: $(cat "$work/stderr")"
echo "weston window: ok"
