#!/usr/bin/env bash
# Builds the benchmarks and runs them: every stage with Google Benchmark, whole runs
# of the program against the streaming and the decode-only programs, the program on
# small hostile files, and the start to the picture on a virtual display against a
# minimal SDL2 program. Inputs are made at run time from Debian's mate-backgrounds
# photographs (installed when missing). First it
# checks that both device types write the same bitmaps for those inputs and for
# every image of the shared test suites.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [ ! -d /usr/share/backgrounds/mate ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -q mate-backgrounds > /dev/null
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVETTA_TESTS=OFF \
  -DKALVETTA_BENCH=ON > /dev/null
cmake --build build-bench -j2

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
/usr/bin/python3 bench/make_inputs.py "$inputs"

find "$inputs" -maxdepth 1 -type f -print0 | sort -z | xargs -0 build-bench/bench/kalvetta-device-check
if [ -d ../shared/testdata ]; then
  find ../shared/testdata -type f \( -iname '*.png' -o -iname '*.bmp' -o -iname '*.tga' \
    -o -iname '*.dds' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.ppm' -o -iname '*.pgm' \) \
    -print0 | sort -z | xargs -0 build-bench/bench/kalvetta-device-check
fi

# Small hostile files: each must be decoded or refused within the decoding budget.
/usr/bin/python3 bench/bombs.py build-bench/kalvetta

KALVETTA_BENCH_INPUTS=$inputs build-bench/bench/kalvetta-bench
/usr/bin/python3 bench/compare_runs.py build-bench "$inputs" "${RUNS:-11}"
/usr/bin/python3 bench/picture_start.py build-bench "${RUNS:-11}"
