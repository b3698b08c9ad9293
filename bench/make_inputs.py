#!/usr/bin/python3
"""Makes the benchmark inputs in FOLDER from the photographs of Debian's
mate-backgrounds package: the whole-run inputs (a 4000 x 3000 JPEG of quality 90
with 4:2:0 chroma, the same picture as WebP of quality 90, AVIF and HEIC, a 1920 x 1080
PNG, a 256 x 256 PNG), one 1024 x 768 picture in every format the loader reads, for
the readers' own benchmarks, and in FOLDER/batch twenty different 4000 x 3000 JPEGs of
quality 90 for the batch runs: crops of the large photograph, plain and mirrored, and
the other photographs scaled up."""
import os
import struct
import subprocess
import sys

from PIL import Image, ImageOps

BACKGROUNDS = "/usr/share/backgrounds/mate"


def write_dds(image, path):
    """Uncompressed A8R8G8B8 DDS, one level."""
    w, h = image.size
    header = struct.pack("<4sIIIIIII44xII4sIIIIIIIII12x", b"DDS ", 124, 0x100F, h, w, w * 4, 0, 1,
                         32, 0x41, b"\0\0\0\0", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x1000,
                         0, 0, 0)
    with open(path, "wb") as f:
        f.write(header)
        r, g, b, a = image.convert("RGBA").split()
        f.write(Image.merge("RGBA", (b, g, r, a)).tobytes())


def write_batch(folder, big):
    """Twenty different 4000 x 3000 pictures, as a user's folder of photographs."""
    os.makedirs(folder, exist_ok=True)
    pictures = []
    for left, top in ((0, 0), (1640, 172), (820, 86), (400, 172)):
        crop = big.crop((left, top, left + 4000, top + 3000))
        pictures += [crop, ImageOps.mirror(crop)]
    for name in ("Aqua", "Blinds", "Dune", "FreshFlower", "Garden", "GreenMeadow", "LadyBird",
                 "RainDrops", "Storm", "TwoWings", "Wood", "YellowFlower"):
        photo = Image.open(f"{BACKGROUNDS}/nature/{name}.jpg").convert("RGB")
        pictures.append(photo.resize((4000, 3000), Image.BICUBIC))
    for index, picture in enumerate(pictures):
        picture.save(os.path.join(folder, f"batch-{index:02}.jpg"), quality=90, subsampling=2)


def main():
    folder = sys.argv[1]
    big = Image.open(f"{BACKGROUNDS}/abstract/Elephants_5640x3172.jpg").convert("RGB")
    left, top = (big.width - 4000) // 2, (big.height - 3000) // 2
    twelve = big.crop((left, top, left + 4000, top + 3000))
    twelve.save(os.path.join(folder, "photo-12mp.jpg"), quality=90, subsampling=2)
    twelve.save(os.path.join(folder, "photo-12mp.webp"), quality=90)
    source = os.path.join(folder, "photo-12mp-source.png")
    twelve.save(source)
    subprocess.run(["avifenc", "-s", "8", "-j", "2", "--min", "20", "--max", "30", "-y", "420", source,
                    os.path.join(folder, "photo-12mp.avif")], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["heif-enc", "-q", "60", "-o", os.path.join(folder, "photo-12mp.heic"), source],
                   check=True, stdout=subprocess.DEVNULL)
    os.remove(source)
    photo = Image.open(f"{BACKGROUNDS}/nature/RainDrops.jpg").convert("RGB")
    photo.crop((0, 60, 1920, 1140)).save(os.path.join(folder, "photo-1920x1080.png"))
    photo.resize((256, 256), Image.LANCZOS).save(os.path.join(folder, "photo-256.png"))

    mid = photo.resize((1024, 768), Image.LANCZOS)
    mid.save(os.path.join(folder, "stage.jpg"), quality=90)
    mid.save(os.path.join(folder, "stage.png"))
    mid.save(os.path.join(folder, "stage.bmp"))
    mid.save(os.path.join(folder, "stage.tga"))
    mid.save(os.path.join(folder, "stage.ppm"))
    write_dds(mid, os.path.join(folder, "stage.dds"))
    with open(os.path.join(folder, "stage.bmp"), "rb") as f:
        body = f.read()[14:]
    with open(os.path.join(folder, "stage.dib"), "wb") as f:
        f.write(body)
    write_batch(os.path.join(folder, "batch"), big)


main()
