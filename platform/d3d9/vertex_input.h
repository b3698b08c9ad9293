// Reading vertices out of the stream: what a record holds once decoded. Knows
// the layout only, not what the fields mean to the rest of the pipeline.
#pragma once

#include <array>
#include <cstdint>

#include "d3d9/draw_call.h"

namespace d3d9::pipeline {

// One decoded record. A set with one component reads v = 0.
struct InputVertex {
  std::array<float, 4> position{};     // x, y, z, rhw (rhw only when pretransformed)
  std::uint32_t diffuse = 0xFFFFFFFF;  // packed ARGB; white when the format has none
  std::array<std::array<float, 2>, kMaxTexturePairs> tex{};
  int texturePairs = 0;
};

// Decodes the record at `record`, which holds at least the layout's bytes.
InputVertex ReadVertex(const VertexLayout& layout, const std::uint8_t* record);

}  // namespace d3d9::pipeline
