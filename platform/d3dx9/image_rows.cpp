/*
 * Gathers decoded rows into one image, or breaks a whole image into rows. ImageSink places rows by
 * its count of finished ones and takes a whole image by move; the RowSink default copies row by
 * row.
 */
#include "d3dx9/image_rows.h"

#include <algorithm>
#include <new>
#include <utility>

namespace d3dx9 {

bool ImageSink::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  image_.width = width;
  image_.height = height;
  image_.format = format;
  // A second reader's rows must start at the top again, over those of the failed one.
  rowsDone_ = 0;
  try {
    image_.bgra.resize(std::size_t{width} * height * 4);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    return false;
  }
  return true;
}

// Until RowDone raises the count, this returns the same row.
std::uint8_t* ImageSink::NextRow() noexcept {
  return image_.bgra.data() + std::size_t{rowsDone_} * image_.width * 4;
}

ReadOutcome ImageSink::TakeImage(DecodedImage image) {
  image_ = std::move(image);
  rowsDone_ = image_.height;
  return ReadOutcome::Decoded();
}

ReadOutcome RowSink::TakeImage(DecodedImage image) {
  if (!Begin(image.width, image.height, image.format)) return ReadOutcome::Stopped();
  const std::size_t stride = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const auto row = image.bgra.begin() + static_cast<std::ptrdiff_t>(y * stride);
    std::copy(row, row + static_cast<std::ptrdiff_t>(stride), NextRow());
    RowDone();
  }
  return ReadOutcome::Decoded();
}

}  // namespace d3dx9
