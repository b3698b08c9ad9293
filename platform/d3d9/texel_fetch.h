// Reading one texel of a texture level, per format, as the sampler sees it.
#pragma once

#include <array>
#include <cstdint>

#include "d3d9/draw_call.h"

namespace d3d9::pipeline {

// A texel in its format's own units: red, green, blue, alpha in 0..255 for the
// colour formats; for V8U8, (du, dv, 1, 1) with du and dv normalised to -1..1.
using Texel = std::array<float, 4>;

// Reads texel (x, y); the caller keeps x and y inside the level.
using TexelFetch = Texel (*)(const TextureLevel& level, int x, int y);

TexelFetch TexelFetchFor(TexelFormat format);

// Whether a format's texels hold signed (du, dv) pairs rather than colours.
inline bool IsSigned(TexelFormat format) { return format == TexelFormat::V8U8; }

}  // namespace d3d9::pipeline
