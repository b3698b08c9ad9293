#!/bin/sh
# Builds the image reader and whole-loader fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz,
# seeds each corpus from the shared test files of its format (copied to a temporary
# directory), runs each target for a bounded time, and fails if any target finds a crash.
#   FUZZ_SECONDS  time per target (default 10)
# Each input is held to the decoding budget (platform/d3dx9/decode_budget.h): a file under
# 64 KiB decodes or is refused within 0.5 s and 128 MiB. No single allocation may exceed
# that memory; the time and the resident size allow for the sanitizers' own cost (about
# four times the time, and their shadow memory and quarantine). So a small file that costs
# more than its data can hold fails the run like a crash.
set -eu

fuzz_dir=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$fuzz_dir")
build=$root/build-fuzz
testdata=$(cd "$root/../shared/testdata" && pwd)
seconds=${FUZZ_SECONDS:-10}
targets="fuzz_read_bmp fuzz_read_dib fuzz_read_tga fuzz_read_ppm fuzz_read_dds fuzz_read_jpeg
  fuzz_read_png fuzz_read_webp fuzz_read_tiff fuzz_read_gif fuzz_read_avif fuzz_read_heif fuzz_read_jxl
  fuzz_loader"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKALVETTA_FUZZ=ON -DKALVETTA_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

# seed TARGET STRIP PATTERN...: copies every test file matching a pattern into TARGET's
# corpus, dropping its first STRIP bytes.
seed() {
  corpus=$work/$1
  strip=$2
  shift 2
  mkdir -p "$corpus"
  for pattern in "$@"; do
    find "$testdata" -type f -iname "$pattern" | while read -r file; do
      tail -c +$((strip + 1)) "$file" >"$corpus/$(printf '%s' "$file" | md5sum | cut -c1-16)"
    done
  done
}

seed fuzz_read_bmp 0 '*.bmp'
seed fuzz_read_dib 14 '*.bmp'
seed fuzz_read_tga 0 '*.tga'
seed fuzz_read_ppm 0 '*.ppm' '*.pgm'
seed fuzz_read_dds 0 '*.dds'
seed fuzz_read_jpeg 0 '*.jpg' '*.jpeg'
seed fuzz_read_png 0 '*.png'
seed fuzz_read_webp 0 '*.webp'
seed fuzz_read_tiff 0 '*.tif' '*.tiff'
seed fuzz_read_gif 0 '*.gif'
seed fuzz_read_avif 0 '*.avif'
seed fuzz_read_heif 0 '*.heic' '*.heif'
seed fuzz_read_jxl 0 '*.jxl'
seed fuzz_loader 0 '*.bmp' '*.tga' '*.ppm' '*.dds' '*.jpg' '*.jpeg' '*.png' '*.webp' '*.tif' \
  '*.tiff' '*.gif' '*.avif' '*.heic' '*.heif' '*.jxl'

# Leaks inside the libraries themselves, not ours to mend, are suppressed by lsan.supp.
LSAN_OPTIONS="suppressions=$fuzz_dir/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

failed=0
for target in $targets; do
  log=$work/$target.log
  if "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 \
      -malloc_limit_mb=128 -rss_limit_mb=640 -timeout=2 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work/$target" \
      >"$log" 2>&1; then
    outcome=ok
  else
    outcome="FOUND A CRASH (artifacts in $artifacts)"
    failed=1
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" || tail -20 "$log"
  fi
  stat() { sed -n "s/^stat::$1: *//p" "$log"; }
  echo "$target: $(stat number_of_executed_units) runs in ${seconds}s" \
    "($(stat average_exec_per_sec)/s), $(grep -o 'cov: [0-9]*' "$log" | tail -1)," \
    "$(stat new_units_added) new units, peak $(stat peak_rss_mb) MB," \
    "corpus $(ls "$work/$target" | wc -l) files: $outcome"
done
exit $failed
