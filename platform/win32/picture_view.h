// A finished picture as a presenting device hands it over.
#pragma once

#include <cstdint>

namespace win32 {

// A picture of X8R8G8B8 pixels (32-bit words 0xXXRRGGBB), top row first.
struct PictureView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
};

}  // namespace win32
