// Builds small bitmaps byte by byte for the BMP and DIB reader tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace d3dx9::testing {

inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// A bitmap with a 40-byte (or 12-byte core) info header; every field may lie.
struct BitmapLayout {
  std::uint32_t headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint32_t> masks;  // written right after the info header
  std::vector<std::array<std::uint8_t, 4>> palette;  // B, G, R, reserved
  std::vector<std::uint8_t> pixels;
};

// The info header, masks, palette and pixels: a headerless DIB.
inline std::vector<std::uint8_t> InfoAndPixels(const BitmapLayout& layout) {
  std::vector<std::uint8_t> out;
  PutU32(out, layout.headerSize);
  if (layout.headerSize == 12) {
    PutU16(out, static_cast<std::uint32_t>(layout.width));
    PutU16(out, static_cast<std::uint32_t>(layout.height));
    PutU16(out, layout.planes);
    PutU16(out, layout.bitCount);
  } else {
    PutU32(out, static_cast<std::uint32_t>(layout.width));
    PutU32(out, static_cast<std::uint32_t>(layout.height));
    PutU16(out, layout.planes);
    PutU16(out, layout.bitCount);
    PutU32(out, layout.compression);
    PutU32(out, 0);  // size of the image
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, layout.coloursUsed);
    PutU32(out, 0);
    out.resize(layout.headerSize, 0);
  }
  for (std::uint32_t mask : layout.masks) PutU32(out, mask);
  for (const auto& entry : layout.palette) {
    out.insert(out.end(), entry.begin(), entry.begin() + (layout.headerSize == 12 ? 3 : 4));
  }
  out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
  return out;
}

inline std::uint32_t PixelOffset(const BitmapLayout& layout) {
  return static_cast<std::uint32_t>(14 + InfoAndPixels(layout).size() - layout.pixels.size());
}

// A whole BMP file; `storedSize` and `pixelOffset` default to the true values.
inline std::vector<std::uint8_t> BmpFile(const BitmapLayout& layout, std::int64_t storedSize = -1,
                                         std::int64_t pixelOffset = -1) {
  const auto body = InfoAndPixels(layout);
  std::vector<std::uint8_t> out{'B', 'M'};
  PutU32(out, static_cast<std::uint32_t>(storedSize >= 0 ? storedSize : 14 + body.size()));
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(pixelOffset >= 0 ? pixelOffset : PixelOffset(layout)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace d3dx9::testing
