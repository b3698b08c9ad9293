#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the Debian package
# (built, installed, run and removed, as root only), a bounded run of the fuzzers,
# and the same tests again under AddressSanitizer, LeakSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVETTA_TESTS=ON > /dev/null
cmake --build build -j2
(cd build && ctest --output-on-failure -j2 --timeout 600)

status=0
bash tests/package_test.sh || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

bash fuzz/run.sh

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALVETTA_SANITIZE=ON -DKALVETTA_TESTS=ON > /dev/null
cmake --build build-sanitize -j2
(cd build-sanitize && ctest --output-on-failure -j2 --timeout 900)
