/*
 * Turns a floating-point depth into its 16-bit stored form and maps a compare function to a plain
 * function pointer that tests two such values.
 */
#include "d3d9/depth_buffer.h"

#include <cmath>

namespace d3d9::pipeline {

std::uint16_t QuantiseDepth(double z) {
  // Written as a negation so that NaN, which fails every ordered comparison, also returns 0 and
  // never reaches the cast.
  if (!(z > 0)) return 0;
  if (z >= 1) return 65535;
  // Adding 0.5 before the floor rounds halves up: 0.5 gives 32767.5 + 0.5 = 32768.
  return static_cast<std::uint16_t>(std::floor(z * 65535.0 + 0.5));
}

DepthCompare DepthCompareFor(Compare zFunc) {
  switch (zFunc) {
    case Compare::Never:
      return [](std::uint16_t, std::uint16_t) { return false; };
    case Compare::Less:
      return [](std::uint16_t in, std::uint16_t stored) { return in < stored; };
    case Compare::Equal:
      return [](std::uint16_t in, std::uint16_t stored) { return in == stored; };
    case Compare::Greater:
      return [](std::uint16_t in, std::uint16_t stored) { return in > stored; };
    case Compare::NotEqual:
      return [](std::uint16_t in, std::uint16_t stored) { return in != stored; };
    case Compare::GreaterEqual:
      return [](std::uint16_t in, std::uint16_t stored) { return in >= stored; };
    case Compare::Always:
      return [](std::uint16_t, std::uint16_t) { return true; };
    case Compare::LessEqual:
      // Shares the final return with any value outside the enumerators.
      break;
  }
  return [](std::uint16_t in, std::uint16_t stored) { return in <= stored; };
}

}  // namespace d3d9::pipeline
