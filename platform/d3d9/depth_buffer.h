// The D16 depth test: quantising a pixel's Z and comparing it with the stored value.
#pragma once

#include <cstdint>

#include "d3d9/draw_call.h"

namespace d3d9::pipeline {

// round(z * 65535), z clamped to 0..1 (NaN reads as 0).
std::uint16_t QuantiseDepth(double z);

// True when the incoming value passes against the stored one.
using DepthCompare = bool (*)(std::uint16_t incoming, std::uint16_t stored);

DepthCompare DepthCompareFor(Compare zFunc);

}  // namespace d3d9::pipeline
