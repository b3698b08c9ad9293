#include "d3d9/depth_buffer.h"

#include <d3d9.h>

#include <cmath>

namespace d3d9::pipeline {

std::uint16_t QuantiseDepth(double z) {
  if (!(z > 0)) return 0;
  if (z >= 1) return 65535;
  return static_cast<std::uint16_t>(std::floor(z * 65535.0 + 0.5));
}

DepthCompare DepthCompareFor(std::uint32_t zFunc) {
  switch (zFunc) {
    case D3DCMP_NEVER:
      return [](std::uint16_t, std::uint16_t) { return false; };
    case D3DCMP_LESS:
      return [](std::uint16_t in, std::uint16_t stored) { return in < stored; };
    case D3DCMP_EQUAL:
      return [](std::uint16_t in, std::uint16_t stored) { return in == stored; };
    case D3DCMP_GREATER:
      return [](std::uint16_t in, std::uint16_t stored) { return in > stored; };
    case D3DCMP_NOTEQUAL:
      return [](std::uint16_t in, std::uint16_t stored) { return in != stored; };
    case D3DCMP_GREATEREQUAL:
      return [](std::uint16_t in, std::uint16_t stored) { return in >= stored; };
    case D3DCMP_ALWAYS:
      return [](std::uint16_t, std::uint16_t) { return true; };
    default:
      return [](std::uint16_t in, std::uint16_t stored) { return in <= stored; };
  }
}

}  // namespace d3d9::pipeline
