#!/usr/bin/env bash
# Builds the benchmarks and runs them: every stage with Google Benchmark, then whole
# runs of the program against the decode-only program. Inputs are made at run time
# from Debian's mate-backgrounds photographs (installed when missing).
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

KALVETTA_BENCH_INPUTS=$inputs build-bench/bench/kalvetta-bench
/usr/bin/python3 bench/compare_runs.py build-bench "$inputs" "${RUNS:-11}"
