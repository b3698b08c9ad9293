#!/usr/bin/env bash
# Starts the built program with no argument on a virtual X display with a window
# manager and only the server's built-in core fonts, as on a minimal install: a
# message box captioned Kalvetta appears, centred on the screen, as a dialog of
# the program's own process, and its Japanese text reads back by OCR. Return,
# keypad Enter, Esc and the close box each confirm it, ending the program with
# exit code 0 having written nothing; ending the program takes the box with it.
# Arguments: the program, the folder for the screenshots.
set -euo pipefail
kalvetta=$1
artifacts=$2
required_tools="import wmctrl xwininfo tesseract"
xvfb_args="-fp built-ins"
source "$(dirname "$0")/xvfb_common.sh"
tesseract --list-langs 2> /dev/null | grep -qx jpn || { echo "SKIP: no Japanese OCR data"; exit 77; }

mkdir -p "$artifacts"
start_display
run="$work/run"
mkdir "$run"

# The windows the window manager shows, titled Kalvetta. The program's own window
# is created hidden and shown only after creation, so while the box is up it is
# not listed.
boxes() { wmctrl -l | awk 'NF == 4 && $4 == "Kalvetta" { print $1 }'; }
box_shown() { [ -n "$(boxes)" ]; }
start_box() {
  (cd "$run" && exec "$kalvetta") 2> "$work/stderr" &
  program=$!
  pids+=("$program")
  wait_for 20 box_shown || fail "no message box titled Kalvetta: $(wmctrl -l)"
  [ "$(boxes | wc -l)" -eq 1 ] || fail "more than one box: $(wmctrl -l)"
  window=$(boxes)
}

# The first box: a dialog, centred (the window manager's frame moves the client
# down by its title bar), whose text OCR reads.
start_box
xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG \
  || fail "the window titled Kalvetta is no dialog: $(xprop -id "$window")"
geometry=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$geometry")
y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
w=$(awk '/Width:/ { print $2 }' <<< "$geometry")
h=$(awk '/Height:/ { print $2 }' <<< "$geometry")
dx=$(( x + w / 2 - 400 )) dy=$(( y + h / 2 - 300 ))
[ "${dx#-}" -le 4 ] && [ "$dy" -ge -4 ] && [ "$dy" -le 30 ] \
  || fail "the box is not centred on the 800 x 600 screen: $w x $h at $x, $y"
import -window "$window" "$artifacts/message_box.png" || fail "no screenshot of the box"
read_text=$(tesseract "$artifacts/message_box.png" - -l jpn 2> /dev/null | tr -d ' \n')
for expected in Btimap ファイルの Drag\&Drop 専用です OK; do
  [[ $read_text == *"$expected"* ]] || fail "OCR does not find $expected in: $read_text"
done
alive "$program" || fail "the program did not wait for the box"
press_key Return
expect_clean_exit "Return on the message box"

# Each other way of confirming, on a box of its own.
for confirm in KP_Enter Escape close-box; do
  start_box
  if [ "$confirm" = close-box ]; then
    timeout 10 wmctrl -c Kalvetta || fail "wmctrl could not ask the box to close"
  else
    press_key "$confirm"
  fi
  expect_clean_exit "$confirm on the message box"
done
[ -z "$(ls -A "$run")" ] || fail "files written without an argument: $(ls -A "$run")"

# The box belongs to the program's process: ending the program closes it.
start_box
kill "$program"
wait "$program" 2> /dev/null || true
wait_for 10 sh -c "! wmctrl -l | grep -q ' Kalvetta$'" || fail "the box outlived the program"
echo "xvfb message box: ok"
