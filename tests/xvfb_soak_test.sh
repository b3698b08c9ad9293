#!/usr/bin/env bash
# Minimises and restores the real window of the built program 200 times, on a
# virtual X display with a window manager, then closes it with Esc. Each restore
# writes the next name of the chain until that name is too long for the file
# system (a file name over 255 bytes) or for the current path's 4096 bytes, after
# which it is skipped with a line that says why; nothing else is written or said,
# memory does not grow, and the program ends with exit code 0.
# Arguments: the program, the sample picture.
set -euo pipefail
kalvetta=$1
fixture=$2
source "$(dirname "$0")/xvfb_common.sh"

cycles=200
# Memory may settle in the first cycles; after them it stays within this bound.
rss_growth_limit_kib=4096
name_max=255
path_max=4095 # bytes of the path, its terminator not counted

# A deep folder, so that the path outgrows its capacity within the run too,
# after the file name has outgrown the file system's limit (about cycle 60).
run="$work"
while [ $(( ${#run} + 201 + 1 + 9 + 4 * 150 )) -le "$path_max" ]; do
  run="$run/$(printf 'd%.0s' {1..200})"
done
mkdir -p "$run"
cp "$fixture" "$run/photo.jpg"

# The name of save number $1 (1 for the first) and whether it can be written.
name_of() { local k=$1 s=""; while [ "$k" -gt 0 ]; do s="${s}_new"; k=$((k - 1)); done; echo "photo$s.bmp"; }
writable() { local name; name=$(name_of "$1"); [ "${#name}" -le "$name_max" ] && [ $(( ${#run} + 1 + ${#name} )) -le "$path_max" ]; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program/status"; }
# Waits until the program has used no processor time for 0.3 s, at most 10 s.
wait_idle() {
  local last="" now quiet=0 tries=100
  while [ "$quiet" -lt 3 ]; do
    now=$(awk '{ print $14 + $15 }' "/proc/$program/stat")
    if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the program does not come to rest"
    sleep 0.1
  done
}

start_display
start_program "$run" "$run/photo.jpg"
wait_for 10 whole_bitmap "$run/$(name_of 1)" || fail "no first frame"
expected=("photo.jpg" "$(name_of 1)")
# What the program must say by the end: a line for each save it skips. A name the
# file system refuses is still the current path; one past the path's capacity is not
# made, and the path stays as it was.
said=""
current=$(name_of 1)

for ((cycle = 1; cycle <= cycles; cycle++)); do
  minimise_and_restore
  save=$((cycle + 1))
  name=$(name_of "$save")
  if writable "$save"; then
    wait_for 10 whole_bitmap "$run/$name" \
      || fail "cycle $cycle: no $name; the folder holds: $(cd "$run" && ls -l)"
    expected+=("$name")
    current=$name
  elif [ $(( ${#run} + 1 + ${#name} )) -le "$path_max" ]; then
    said+="Kalvetta: $run/$name: File name too long"$'\n'
    current=$name
  else
    said+="Kalvetta: $run/$current: the output name would be too long; not written"$'\n'
  fi
  alive "$program" || fail "the program ended in cycle $cycle"
  if [ "$cycle" -eq 10 ]; then
    wait_idle
    rss_after_10=$(rss_kib)
  fi
done
wait_idle
rss_at_end=$(rss_kib)

listed=$(cd "$run" && LC_ALL=C ls -1A)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$listed" = "$wanted" ] || fail "files written: $(diff <(echo "$wanted") <(echo "$listed"))"
for name in "${expected[@]:1}"; do
  whole_bitmap "$run/$name" || fail "$name is not a whole bitmap"
done
cmp -s "$fixture" "$run/photo.jpg" || fail "the input was changed"
growth=$((rss_at_end - rss_after_10))
[ "$growth" -le "$rss_growth_limit_kib" ] \
  || fail "resident memory grew by $growth KiB: $rss_after_10 KiB after 10 cycles, $rss_at_end KiB at the end"

press_key Escape
expect_clean_exit Esc "${said%$'\n'}"
echo "xvfb soak: $cycles cycles, $(( ${#expected[@]} - 1 )) files written," \
  "resident memory $rss_after_10 KiB after 10 cycles, $rss_at_end KiB at the end: ok"
