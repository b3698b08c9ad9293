// An 8-bit-per-channel colour as the texture stages combine it.
#pragma once

#include <cstdint>

namespace d3d9::pipeline {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace d3d9::pipeline
