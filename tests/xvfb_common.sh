# Shared start-up and helpers of the real-window tests: sourced, not run. Starts a
# virtual X display (Xvfb) with a window manager (openbox) and drives the program
# as a user would. Every process it starts is killed when the test ends.
#
# Before sourcing, set `required_tools` to the commands the test needs beyond
# Xvfb, openbox, xdotool and xprop; a missing one skips the test (exit 77).
# `xvfb_args` may add options to the server's command line.

for tool in Xvfb openbox xdotool xprop ${required_tools:-}; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/bin/python3 ] || { echo "SKIP: /usr/bin/python3 is not installed"; exit 77; }

# A sanitizer build reports leaks at exit; libdbus under SDL keeps one buffer.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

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
# Polls a command every 0.02 s until it succeeds, at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 50))
  until "$@" > /dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.02
  done
}
alive() { kill -0 "$1" 2> /dev/null; }
# True when $1 is a whole bitmap of the 256 x 256 window.
whole_bitmap() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 196662 ]; }

# A free display number, as Xvfb itself finds it (-displayfd): picking one here
# would race with other tests starting servers at the same moment. The server must
# not reset when its last client leaves (-noreset), or the window manager,
# connecting just after the probe left, can find it down. Now and then, with
# servers starting side by side, the display named still cannot be opened, or the
# window manager does not come up on it; a new server is started then.
start_display() {
  local attempt server manager
  for attempt in 1 2 3; do
    : > "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp ${xvfb_args:-} 3> "$work/display" \
      > "$work/xvfb.log" 2>&1 &
    server=$!
    pids+=("$server")
    wait_for 20 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(tr -dc 0-9 < "$work/display")"
    unset WAYLAND_DISPLAY
    if wait_for 5 xprop -root; then
      openbox > "$work/openbox.log" 2>&1 &
      manager=$!
      pids+=("$manager")
      wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' && return
      echo "openbox did not start on $DISPLAY, starting another: $(cat "$work/openbox.log")" >&2
      kill "$manager" 2> /dev/null || true
      wait "$manager" 2> /dev/null || true
    else
      echo "display $DISPLAY cannot be opened, starting another: $(cat "$work/xvfb.log")" >&2
    fi
    kill "$server" 2> /dev/null || true
    wait "$server" 2> /dev/null || true
  done
  fail "no display with a window manager could be started"
}

# Finds the one mapped window titled Kalvetta and sets `window`. xdotool dies of an
# X error when a window it looks at vanishes meanwhile (the window manager's frame
# of a program that just ended), so the search is retried.
find_window() {
  window=""
  for attempt in 1 2 3 4 5; do
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Kalvetta$' 2> /dev/null \
      | head -n 1) || true
    [ -n "$window" ] && return
    alive "$program" || break
  done
  fail "no window titled Kalvetta"
}

# Starts the program with the given arguments in the working directory $1 and
# finds its window: sets program and window.
start_program() {
  local folder=$1
  shift
  (cd "$folder" && exec "$kalvetta" "$@") 2> "$work/stderr" &
  program=$!
  pids+=("$program")
  find_window
}

# Presses and releases a key on the focused window through XTEST. xdotool's
# --window form looks the window up again for the release and dies if the key
# closed it, leaving the key held down in the server for the next program.
press_key() {
  timeout 10 xdotool windowactivate --sync "$window" || fail "could not activate"
  timeout 10 xdotool keydown "$1"
  timeout 10 xdotool keyup "$1"
}

# True while the program sleeps in its wait on the display connection. An event
# already sent to it would have woken it, so once the server has sent one, this
# holding means the program has handled it.
program_waiting() {
  local stat wchan=""
  read -r stat < "/proc/$program/stat" || return 1
  read -r wchan < "/proc/$program/wchan" || true
  stat=${stat##*) }
  [ "${stat%% *}" = S ] && [[ $wchan == *poll* ]]
}
# Each step waits until the program has handled it: SDL reads the window's state
# when it handles a change of it, so a minimise and a restore both sent before it
# looks would cancel out, and neither would reach the program.
minimise_and_restore() {
  timeout 10 xdotool windowminimize --sync "$window" 2>> "$work/xdotool.log" || fail "could not minimise"
  wait_for 10 program_waiting || fail "the program did not come to rest after the minimise"
  timeout 10 xdotool windowactivate --sync "$window" 2>> "$work/xdotool.log" || fail "could not restore"
  wait_for 10 program_waiting || fail "the program did not come to rest after the restore"
}

# Waits for the program to end with exit code 0 after $1, having said nothing, or
# exactly the line $2 when given.
expect_clean_exit() {
  wait_for 20 sh -c "! kill -0 $program" || fail "the program is still running after $1"
  local status=0
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after $1"
  [ "$(cat "$work/stderr")" = "${2:-}" ] || fail "unexpected output after $1"
}

# Takes a screenshot of the window's client area as PNG into $1 and checks that
# it is, pixel for pixel, the bitmap $2. A frame shown a moment after the file is
# written may still be on its way to the server, so a mismatch is retried briefly.
expect_window_shows() {
  local shot=$1 bitmap=$2 tries=20
  until import -window "$window" "$shot" 2> /dev/null \
      && /usr/bin/python3 - "$shot" "$bitmap" 2> "$work/compare" <<'PY'
import sys
import numpy as np
from PIL import Image
shown = np.asarray(Image.open(sys.argv[1]).convert("RGB"))
saved = np.asarray(Image.open(sys.argv[2]).convert("RGB"))
assert shown.shape == saved.shape == (256, 256, 3), (shown.shape, saved.shape)
differing = np.any(shown != saved, axis=2)
assert not differing.any(), "%d pixels differ" % differing.sum()
PY
  do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the window does not show $bitmap: $(cat "$work/compare")"
    sleep 0.1
  done
}
