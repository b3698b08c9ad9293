#!/usr/bin/env bash
# Runs the built program in a real window on a virtual X display with a window
# manager, and drives it as a user would: the window is 256 x 256 and shows,
# pixel for pixel, the frame it saved; it carries the program's icon in every
# size of the icon theme, each pixel for pixel as its PNG; a minimise and restore writes exactly the
# next file of the chain and shows it; an ordinary key does nothing; Esc, Alt+F4
# and the window manager's close request end it with exit code 0; under a path of
# the longest length it holds, the first file is written and the next skipped, with
# a line that says so.
# Arguments: the program, the sample picture, the folder for the screenshots.
set -euo pipefail
kalvetta=$1
fixture=$2
artifacts=$3
required_tools="xwininfo import wmctrl"
source "$(dirname "$0")/xvfb_common.sh"

mkdir -p "$artifacts"
start_display
run="$work/run"
mkdir "$run"
cp "$fixture" "$run/photo.jpg"
# Lists the folder's files, one a line, sorted.
files() { (cd "$run" && LC_ALL=C ls -1A); }

start_program "$run" "$run/photo.jpg"
geometry=$(xwininfo -id "$window")
grep -q 'Width: 256$' <<< "$geometry" || fail "client width is not 256: $geometry"
grep -q 'Height: 256$' <<< "$geometry" || fail "client height is not 256: $geometry"
# xprop cuts a property off after 250,000 bytes unless told more.
xprop -len 1000000 -id "$window" -notype -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON > "$work/icon"
/usr/bin/python3 - "$work/icon" "$(dirname "$0")/../data/icons" 2> "$work/compare" <<'PY' \
  || fail "the window's icon: $(cat "$work/compare")"
import sys
import numpy as np
from PIL import Image
# "_NET_WM_ICON w, h, pixels..., w, h, pixels..." as xprop prints it with $0+.
name, _, values = open(sys.argv[1]).read().partition(" ")
assert name == "_NET_WM_ICON", open(sys.argv[1]).read()[:200]
items = np.array([int(v) for v in values.split(",")], dtype=np.uint64)
sizes = []
while items.size:
    width, height = int(items[0]), int(items[1])
    argb = items[2:2 + width * height].astype(np.uint32)
    items = items[2 + width * height:]
    assert argb.size == width * height, "the %d x %d icon is cut short" % (width, height)
    png = np.asarray(Image.open("%s/%dx%d/apps/kalvetta.png" % (sys.argv[2], width, height))
                     .convert("RGBA"), dtype=np.uint32).reshape(-1, 4)
    expected = png[:, 3] << 24 | png[:, 0] << 16 | png[:, 1] << 8 | png[:, 2]
    differing = int(np.count_nonzero(argb != expected))
    assert differing == 0, "%d pixels of the %d x %d icon differ" % (differing, width, height)
    sizes.append(width)
assert sizes == [16, 22, 24, 32, 48, 64, 128, 256], sizes
PY

# The first frame is written while the window is created, and the window shows it.
wait_for 10 whole_bitmap "$run/photo_new.bmp" || fail "no frame written to photo_new.bmp"
expect_window_shows "$artifacts/window.png" "$run/photo_new.bmp"
[ "$(files)" = "$(printf '%s\n' photo.jpg photo_new.bmp)" ] || fail "files: $(files)"

# An ordinary key is consumed: the window stays and nothing is written.
press_key a
sleep 0.5
alive "$program" || fail "the program ended on the key a"
xwininfo -id "$window" > /dev/null 2>&1 || fail "the window went away on the key a"

# Minimised, there is nothing to capture; restored, the same scene is drawn again
# and saved under the next name of the chain, and the window shows it.
minimise_and_restore
wait_for 10 whole_bitmap "$run/photo_new_new.bmp" || fail "no frame written to photo_new_new.bmp"
alive "$program" || fail "the program ended on minimise or restore"
expect_window_shows "$artifacts/window_restored.png" "$run/photo_new_new.bmp"
[ "$(files)" = "$(printf '%s\n' photo.jpg photo_new.bmp photo_new_new.bmp)" ] \
  || fail "after a minimise and restore: $(files)"
cmp -s "$run/photo_new.bmp" "$run/photo_new_new.bmp" || fail "the restore drew another frame"
cmp -s "$fixture" "$run/photo.jpg" || fail "the input was changed"

press_key Escape
expect_clean_exit Esc

# The window manager's close requests: Alt+F4 as openbox binds it, and the close
# action a taskbar or pager sends (wmctrl -c).
start_program "$run" "$run/photo.jpg"
press_key alt+F4
expect_clean_exit Alt+F4

start_program "$run" "$run/photo.jpg"
timeout 10 wmctrl -c Kalvetta || fail "wmctrl could not ask the window to close"
expect_clean_exit "wmctrl -c"

# The longest path the program holds, 4095 bytes and its terminator, is also the
# longest Linux opens: photo_new.bmp is written there; the next name of the chain
# (4099 bytes) fits neither and is skipped, and the window goes on showing the
# picture.
long="$work/long"
while [ $(( ${#long} + 201 + 1 + 13 + 2 )) -le 4095 ]; do
  long="$long/$(printf 'd%.0s' {1..200})"
done
long="$long/$(printf 'e%.0s' $(seq $(( 4095 - ${#long} - 1 - 13 - 1 ))))"
[ $(( ${#long} + 14 )) -eq 4095 ] || fail "the long folder is ${#long} bytes"
mkdir -p "$long"
cp "$fixture" "$long/photo.jpg"
start_program "$long" "$long/photo.jpg"
wait_for 10 whole_bitmap "$long/photo_new.bmp" || fail "nothing written under a path of 4095 bytes"
minimise_and_restore
alive "$program" || fail "the program ended on minimise or restore"
expect_window_shows "$work/long.png" "$long/photo_new.bmp"
listed=$(cd "$long" && LC_ALL=C ls -1A)
[ "$listed" = "$(printf '%s\n' photo.jpg photo_new.bmp)" ] || fail "under the long path: $listed"
press_key Escape
expect_clean_exit "Esc under the long path" \
  "Kalvetta: $long/photo_new.bmp: the output name would be too long; not written"
echo "xvfb window: ok"
