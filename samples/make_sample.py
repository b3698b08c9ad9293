#!/usr/bin/python3
"""Draws the bundled sample picture: a tiled floor under a sky, with a sun and a
red "F" that shows any flip or colour swap at once."""
import sys

from PIL import Image, ImageDraw

W, H = 640, 480
img = Image.new("RGB", (W, H))
d = ImageDraw.Draw(img)
for y in range(H // 2):
    t = y / (H // 2)
    d.line([(0, y), (W, y)], fill=(int(70 + 90 * t), int(130 + 80 * t), int(220 + 30 * t)))
tile = 40
for ty in range(H // 2, H, tile):
    for tx in range(0, W, tile):
        dark = ((tx // tile) + (ty // tile)) % 2 == 0
        d.rectangle([tx, ty, tx + tile - 1, ty + tile - 1],
                    fill=(40, 90, 40) if dark else (230, 220, 170))
d.ellipse([440, 40, 560, 160], fill=(255, 210, 40))
# A red "F": upright stem on the left, bars to the right.
d.rectangle([250, 120, 290, 400], fill=(220, 30, 30))
d.rectangle([250, 120, 400, 160], fill=(220, 30, 30))
d.rectangle([250, 240, 360, 280], fill=(220, 30, 30))
img.save(sys.argv[1], quality=90)
