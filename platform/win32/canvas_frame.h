// Memory to draw one frame into.
#pragma once

#include <cstdint>

namespace win32 {

// X8R8G8B8 pixels (32-bit words 0xXXRRGGBB), top row first.
struct CanvasFrame {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
};

}  // namespace win32
