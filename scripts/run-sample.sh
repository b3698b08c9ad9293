#!/usr/bin/env bash
# Sets up, builds, and runs the program without a display on the bundled sample
# picture: out/sample.jpg becomes out/sample_new.bmp.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVETTA_TESTS=OFF > /dev/null
cmake --build build --target kalvetta

mkdir -p out
cp samples/sample.jpg out/sample.jpg
rm -f out/sample_new.bmp
env -u DISPLAY -u WAYLAND_DISPLAY build/kalvetta out/sample.jpg
ls -l out/sample_new.bmp
