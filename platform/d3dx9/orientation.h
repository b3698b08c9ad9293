// How a stored picture is turned to show upright: the eight orientations of EXIF and
// TIFF, and the turn of a decoded image into its upright form.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstdint>

namespace d3dx9 {

// The values of the EXIF/TIFF Orientation tag: what must be done to the stored
// picture to show it upright.
enum class Orientation : std::uint8_t {
  kNormal = 1,
  kMirrorHorizontal = 2,
  kRotate180 = 3,
  kMirrorVertical = 4,
  kTranspose = 5,   // mirror horizontally, then turn 90 degrees anticlockwise
  kRotate90 = 6,    // turn 90 degrees clockwise
  kTransverse = 7,  // mirror horizontally, then turn 90 degrees clockwise
  kRotate270 = 8,   // turn 90 degrees anticlockwise
};

// The orientation for a tag value; kNormal for 0 and values above 8.
Orientation OrientationFromTag(std::uint32_t value);

// HEIF's transforms as one orientation: `quarterTurns` anticlockwise (irot, 0 to 3),
// then the mirror `mirrorMode` (imir: 0 exchanges top and bottom, 1 left and right,
// any other value none).
Orientation OrientationFromTurnAndMirror(int quarterTurns, int mirrorMode);

// `image` turned by `orientation`: the width and height swap for kTranspose to
// kRotate270. Throws std::bad_alloc when the turned copy cannot be allocated.
DecodedImage Reorient(DecodedImage image, Orientation orientation);

}  // namespace d3dx9
