#!/usr/bin/env bash
# Renders the icon theme's PNG sizes from the two drawings (needs rsvg-convert,
# package librsvg2-bin): 16 to 32 pixels from the simplified small drawing, the
# larger sizes from the full one. The PNGs are kept in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256; do
  drawing=data/kalvetta.svg
  [ "$size" -gt 32 ] || drawing=data/kalvetta-small.svg
  mkdir -p "data/icons/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$drawing" -o "data/icons/${size}x${size}/apps/kalvetta.png"
done
