/*
 * Allocates images filled with one colour, and turns a packed pixel's bit masks into the shift and
 * maximum that ChannelMask::Extract scales with. AreUsableColourMasks compares four such masks
 * with each other. SettleAlpha needs finished pixels, as one nonzero alpha byte anywhere decides
 * the format.
 */
#include "d3dx9/image_pixels.h"

#include "common/background_fault_in.h"
#include "common/page_mapping.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

namespace d3dx9 {

std::optional<DecodedImage> AllocateImage(std::uint64_t width, std::uint64_t height,
                                          D3DFORMAT format, std::array<std::uint8_t, 4> fill) {
  if (!IsAcceptableImageSize(width, height)) return std::nullopt;
  DecodedImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.format = format;
  const std::size_t size = width * height * 4;
  try {
    // Reserving first fixes the address, so resize zeroes the same memory that is being faulted
    // in.
    image.bgra.reserve(size);
    // Zeroing a large image faults its pages in; other threads can fault in the ones
    // ahead of it.
    std::optional<platform::BackgroundFaultIn> faultIn;
    if (size >= 2 * platform::kHugePageBytes) faultIn.emplace(image.bgra.data(), size);
    image.bgra.resize(size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (fill == std::array<std::uint8_t, 4>{0, 0, 0, 0}) return image;  // zeroed already
  // Doubling copies: a handful of calls even for the largest image.
  std::uint8_t* pixels = image.bgra.data();
  std::memcpy(pixels, fill.data(), 4);
  // For 24 bytes the passes copy 4, 8 and then 8, the last cut short by min.
  for (std::size_t done = 4; done < size; done *= 2) {
    std::memcpy(pixels + done, pixels, std::min(done, size - done));
  }
  return image;
}

std::optional<ChannelMask> ChannelMask::From(std::uint32_t mask) {
  ChannelMask channel;
  // Returns before the shift: countr_zero(0) is 32, and shifting 32 bits by that is undefined.
  if (mask == 0) return channel;
  const int shift = std::countr_zero(mask);
  const std::uint32_t run = mask >> shift;
  // Mask 0x07E0 gives shift 5 and run 63, and 63 & 64 is 0. Mask 0x0500 gives run 5, and 5 & 6 is
  // 4, so it is refused.
  if ((run & (run + 1)) != 0) return std::nullopt;  // a gap between set bits
  channel.mask_ = mask;
  channel.shift_ = shift;
  channel.max_ = run;
  return channel;
}

bool AreUsableColourMasks(const ChannelMask& red, const ChannelMask& green,
                          const ChannelMask& blue, const ChannelMask& alpha) {
  const std::uint32_t masks[] = {red.mask(), green.mask(), blue.mask(), alpha.mask()};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if ((masks[i] & masks[j]) != 0) return false;
    }
  }
  // Absent channels have mask 0 and overlap nothing, so alpha alone gets this far and fails here.
  return (masks[0] | masks[1] | masks[2]) != 0;
}

void SettleAlpha(DecodedImage& image, D3DFORMAT opaqueFormat) {
  bool anyAlpha = false;
  for (std::size_t i = 3; i < image.bgra.size() && !anyAlpha; i += 4) {
    anyAlpha = image.bgra[i] != 0;
  }
  if (anyAlpha) {
    image.format = D3DFMT_A8R8G8B8;
    return;
  }
  for (std::size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 255;
  image.format = opaqueFormat;
}

}  // namespace d3dx9
