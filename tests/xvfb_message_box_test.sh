#!/usr/bin/env bash
# Starts the built program with no argument on a virtual X display with a window
# manager: a real message box captioned Kalvetta appears, and confirming it ends
# the program with exit code 0, having written nothing.
# Arguments: the program, the folder for the screenshots.
set -euo pipefail
kalvetta=$1
artifacts=$2
required_tools="import wmctrl"
source "$(dirname "$0")/xvfb_common.sh"

mkdir -p "$artifacts"
start_display
run="$work/run"
mkdir "$run"

# The windows the window manager shows, titled Kalvetta. SDL stores the box's
# WM_NAME with a type xdotool's name search does not decode, so the title is
# read from _NET_WM_NAME, as wmctrl does. The program's own window is created
# hidden and shown only after creation, so while the box is up it is not listed.
boxes() { wmctrl -l | awk 'NF == 4 && $4 == "Kalvetta" { print $1 }'; }
box_shown() { [ -n "$(boxes)" ]; }

# Each way of confirming the box, on a box of its own.
for confirm in Return KP_Enter; do
  (cd "$run" && exec "$kalvetta") 2> "$work/stderr" &
  program=$!
  pids+=("$program")
  wait_for 20 box_shown || fail "no message box titled Kalvetta: $(wmctrl -l)"
  [ "$(boxes | wc -l)" -eq 1 ] || fail "more than one box: $(wmctrl -l)"
  window=$(boxes)
  xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG \
    || fail "the window titled Kalvetta is no dialog: $(xprop -id "$window")"
  [ "$confirm" != Return ] || import -window "$window" "$artifacts/message_box.png" \
    || fail "no screenshot of the box"
  alive "$program" || fail "the program did not wait for the box"
  press_key "$confirm"
  expect_clean_exit "$confirm on the message box"
  [ -z "$(ls -A "$run")" ] || fail "files written without an argument: $(ls -A "$run")"
done
echo "xvfb message box: ok"
