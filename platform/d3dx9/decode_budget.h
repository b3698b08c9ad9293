// What decoding one file may cost. A header can claim any size; what the file's data
// can hold is bounded by how many bytes it has, so every reader holds a file to a
// budget that grows with its size. Readers refuse with ReadError::kOverBudget before
// they allocate or loop beyond it.
//
// With these figures a file under 64 KiB decodes or is refused in well under 0.5 s and
// 128 MiB on the project's machine (bench/bombs.py measures it), while photographs,
// whose data is measured in bytes per pixel, never come near the limits.
#pragma once

#include "d3dx9/decoded_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace d3dx9 {

// Every file may describe this many pixels whatever its size (a 2048 x 2048 image).
inline constexpr std::uint64_t kBudgetFloorPixels = std::uint64_t{1} << 22;
// And this many more for each byte it holds.
inline constexpr std::uint64_t kBudgetPixelsPerByte = 64;
// Passes over the image (JPEG scans, PNG interlace passes, animation frames skipped)
// may visit this many pixels for each pixel the budget allows.
inline constexpr std::uint64_t kBudgetVisitsPerPixel = 16;
// Memory a decoding library may take for its own tables and buffers, beyond the rows.
inline constexpr std::uint64_t kBudgetFloorLibraryBytes = std::uint64_t{48} << 20;
inline constexpr std::uint64_t kBudgetLibraryBytesPerByte = 64;

struct DecodeBudget {
  std::uint64_t maxPixels;          // width x height
  std::uint64_t maxPixelVisits;    // pixels summed over every pass or scan
  std::uint64_t maxLibraryBytes;   // a library's own working memory
};

// The budget of a file of `fileBytes` bytes.
constexpr DecodeBudget BudgetForFile(std::uint64_t fileBytes) {
  const std::uint64_t bytes = std::min<std::uint64_t>(fileBytes, kMaxImagePixels);
  const std::uint64_t pixels =
      std::min(kMaxImagePixels, kBudgetFloorPixels + bytes * kBudgetPixelsPerByte);
  return DecodeBudget{pixels, pixels * kBudgetVisitsPerPixel,
                      kBudgetFloorLibraryBytes + bytes * kBudgetLibraryBytesPerByte};
}

}  // namespace d3dx9
