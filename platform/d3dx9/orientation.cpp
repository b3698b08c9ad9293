/*
 * Turns a stored picture upright by walking the upright image and fetching, for each of its
 * pixels, the stored pixel that belongs there. Tag values and HEIF's turn and mirror pairs are
 * both reduced to one Orientation first, so a single mapping, StoredPixel, serves them all.
 */
#include "d3dx9/orientation.h"

#include <cstring>
#include <utility>

namespace d3dx9 {
namespace {

struct Point {
  std::uint32_t x, y;
};

// The stored pixel that shows at (x, y) of the upright image; `width` and `height`
// are the stored image's.
Point StoredPixel(Orientation orientation, std::uint32_t x, std::uint32_t y,
                  std::uint32_t width, std::uint32_t height) {
  // For the last four cases x runs along the stored height and y along the stored width, so the
  // subtractions cannot wrap as long as (x, y) lies inside the upright image.
  switch (orientation) {
    case Orientation::kNormal:
      return {x, y};
    case Orientation::kMirrorHorizontal:
      return {width - 1 - x, y};
    case Orientation::kRotate180:
      return {width - 1 - x, height - 1 - y};
    case Orientation::kMirrorVertical:
      return {x, height - 1 - y};
    case Orientation::kTranspose:
      return {y, x};
    case Orientation::kRotate90:
      // In a 3 x 2 image the upright corner (0, 0) comes from stored (0, 1), the first pixel of
      // the bottom row.
      return {y, height - 1 - x};
    case Orientation::kTransverse:
      return {width - 1 - y, height - 1 - x};
    case Orientation::kRotate270:
      return {width - 1 - y, x};
  }
  return {x, y};
}

bool SwapsSides(Orientation orientation) {
  // Relies on the four orientations that exchange width and height having the highest values, 5 to
  // 8.
  return static_cast<int>(orientation) >= static_cast<int>(Orientation::kTranspose);
}

}  // namespace

Orientation OrientationFromTag(std::uint32_t value) {
  return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::kNormal;
}

Orientation OrientationFromTurnAndMirror(int quarterTurns, int mirrorMode) {
  // Rows: quarter turns anticlockwise; columns: no mirror, top-bottom, left-right.
  static constexpr Orientation kTable[4][3] = {
      {Orientation::kNormal, Orientation::kMirrorVertical, Orientation::kMirrorHorizontal},
      {Orientation::kRotate270, Orientation::kTranspose, Orientation::kTransverse},
      {Orientation::kRotate180, Orientation::kMirrorHorizontal, Orientation::kMirrorVertical},
      {Orientation::kRotate90, Orientation::kTransverse, Orientation::kTranspose},
  };
  const int mirror = mirrorMode == 0 ? 1 : mirrorMode == 1 ? 2 : 0;
  // The mask keeps the row within 0 to 3. One turn with mirrorMode 0 picks row 1, column 1:
  // kTranspose.
  return kTable[quarterTurns & 3][mirror];
}

DecodedImage Reorient(DecodedImage image, Orientation orientation) {
  if (orientation == Orientation::kNormal) return image;
  DecodedImage turned;
  turned.format = image.format;
  turned.width = SwapsSides(orientation) ? image.height : image.width;
  turned.height = SwapsSides(orientation) ? image.width : image.height;
  // Exchanging the sides leaves the pixel count unchanged, so the byte count is the same for every
  // orientation.
  turned.bgra.resize(image.bgra.size());
  for (std::uint32_t y = 0; y < turned.height; ++y) {
    // Widening to size_t before multiplying keeps the byte offset out of 32-bit arithmetic.
    std::uint8_t* row = turned.bgra.data() + std::size_t{y} * turned.width * 4;
    for (std::uint32_t x = 0; x < turned.width; ++x) {
      const Point from = StoredPixel(orientation, x, y, image.width, image.height);
      std::memcpy(row + std::size_t{x} * 4,
                  image.bgra.data() + (std::size_t{from.y} * image.width + from.x) * 4, 4);
    }
  }
  return turned;
}

}  // namespace d3dx9
