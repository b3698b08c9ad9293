// Vertex processing: from a decoded record to a clip-space vertex carrying the
// attributes the pixels need (diffuse colour, each stage's texture coordinates).
#pragma once

#include <array>
#include <cstdint>

#include "d3d9/draw_call.h"
#include "d3d9/vertex_input.h"

namespace d3d9::pipeline {

// Interpolated attributes, laid out flat so that clipping and set-up treat them alike.
inline constexpr int kDiffuseVarying = 0;  // red, green, blue, alpha in 0..255
inline constexpr int StageVarying(int stage) { return 4 + 2 * stage; }  // u, v
inline constexpr int kVaryingCount = StageVarying(kStageCount);

struct ShadedVertex {
  // Clip space (x, y, z, w); for pretransformed vertices the screen position
  // (X, Y, Z) and rhw.
  std::array<float, 4> position{};
  std::array<float, kVaryingCount> varyings{};
};

// Transforms record `index` of the call's stream. XYZ positions go through world,
// view and projection; XYZRHW positions pass unchanged. Texture coordinates are
// generated and transformed per stage here, once per vertex.
ShadedVertex ProcessVertex(const DrawCall& call, const VertexLayout& layout, std::uint32_t index);

}  // namespace d3d9::pipeline
