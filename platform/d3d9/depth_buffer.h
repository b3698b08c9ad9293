// The D16 depth test: quantising a pixel's Z and comparing it with the stored value.
#pragma once

#include <cstdint>

namespace d3d9::pipeline {

// round(z * 65535), z clamped to 0..1 (NaN reads as 0).
std::uint16_t QuantiseDepth(double z);

// True when the incoming value passes against the stored one.
using DepthCompare = bool (*)(std::uint16_t incoming, std::uint16_t stored);

// The comparison for a D3DCMP_* value; values outside NEVER..ALWAYS compare as
// the default, LESSEQUAL.
DepthCompare DepthCompareFor(std::uint32_t zFunc);

}  // namespace d3d9::pipeline
