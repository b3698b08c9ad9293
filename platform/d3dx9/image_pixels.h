// Pixel helpers shared by the hand-written readers: allocation within the size cap,
// channel masks, channel scaling and the alpha rule.
#pragma once

#include "d3dx9/decoded_image.h"

#include <array>
#include <cstdint>
#include <optional>

namespace d3dx9 {

// A width x height image with every pixel `fill` (B, G, R, A), or nullopt when the size is
// outside IsAcceptableImageSize or the memory cannot be had. Readers call it only after
// proving the file can fill the image.
std::optional<DecodedImage> AllocateImage(std::uint64_t width, std::uint64_t height,
                                          D3DFORMAT format,
                                          std::array<std::uint8_t, 4> fill = {0, 0, 0, 255});

// round(value * 255 / max) for 0 <= value <= max, max >= 1: exact scaling, which for
// 5- and 6-bit channels equals bit replication.
inline std::uint8_t ScaleToByte(std::uint64_t value, std::uint64_t max) {
  return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

// A 5-bit channel widened to 8 bits.
inline std::uint8_t Expand5(std::uint32_t value) {
  return static_cast<std::uint8_t>((value & 31) << 3 | (value & 31) >> 2);
}

// One channel of a packed pixel given by a bit mask (BMP bit fields, DDS pixel formats).
class ChannelMask {
 public:
  // nullopt when the mask's set bits are not one contiguous run; mask 0 is an absent channel.
  static std::optional<ChannelMask> From(std::uint32_t mask);

  std::uint32_t mask() const { return mask_; }
  bool present() const { return mask_ != 0; }
  // The channel scaled to 8 bits; `absent` when the mask is 0.
  std::uint8_t Extract(std::uint32_t pixel, std::uint8_t absent) const {
    if (mask_ == 0) return absent;
    return ScaleToByte((pixel & mask_) >> shift_, max_);
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::uint64_t max_ = 1;
};

// True when the masks share no bit and at least one of red, green and blue is present.
bool AreUsableColourMasks(const ChannelMask& red, const ChannelMask& green,
                          const ChannelMask& blue, const ChannelMask& alpha);

// The rule for alpha that files may leave unset: an image whose alpha is zero on every
// pixel is taken as opaque (alpha set to 255, format `opaqueFormat`); any other alpha is
// kept and the format becomes A8R8G8B8.
void SettleAlpha(DecodedImage& image, D3DFORMAT opaqueFormat);

}  // namespace d3dx9
