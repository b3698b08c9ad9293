// The image a whole-image reader decodes into, made only once its size is known to be
// acceptable and within the file's budget.
#pragma once

#include "d3dx9/decode_budget.h"
#include "d3dx9/decoded_image.h"
#include "d3dx9/image_pixels.h"
#include "d3dx9/read_error.h"

#include <optional>
#include <utility>

namespace d3dx9 {

// A width x height image of `format` (pixels zero) for a file of `fileSize` bytes;
// kBadSize when it has no pixels or more than kMaxImagePixels, kOverBudget when it has
// more than the file's budget, kOutOfMemory when it cannot be allocated.
inline ReadResult NewImage(std::uint64_t width, std::uint64_t height, D3DFORMAT format,
                           std::size_t fileSize) {
  if (!IsAcceptableImageSize(width, height)) return ReadError::kBadSize;
  if (width * height > BudgetForFile(fileSize).maxPixels) return ReadError::kOverBudget;
  std::optional<DecodedImage> image = AllocateImage(width, height, format, {0, 0, 0, 0});
  if (!image) return ReadError::kOutOfMemory;
  return std::move(*image);
}

}  // namespace d3dx9
