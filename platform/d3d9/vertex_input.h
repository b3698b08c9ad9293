// Reading vertices out of a flexible-vertex-format stream: where each field sits
// and what a record holds once decoded. Knows the layout only, not what the
// fields mean to the rest of the pipeline.
#pragma once

#include <array>
#include <cstdint>

namespace d3d9::pipeline {

inline constexpr int kMaxTexturePairs = 8;

// Byte offsets of the fields of one record, from the FVF code.
struct VertexLayout {
  bool supported = false;       // false: a position format this device does not draw
  bool pretransformed = false;  // D3DFVF_XYZRHW
  int diffuseOffset = -1;       // -1: no diffuse colour
  int texturePairs = 0;
  std::array<int, kMaxTexturePairs> texOffsets{};
  std::array<int, kMaxTexturePairs> texComponents{};  // 1 to 4 floats per set
};

// One decoded record. A set with one component reads v = 0.
struct InputVertex {
  std::array<float, 4> position{};     // x, y, z, rhw (rhw only when pretransformed)
  std::uint32_t diffuse = 0xFFFFFFFF;  // packed ARGB; white when the format has none
  std::array<std::array<float, 2>, kMaxTexturePairs> tex{};
  int texturePairs = 0;
};

// Lays out D3DFVF_XYZ or D3DFVF_XYZRHW records, skipping normal, point size and
// specular fields so that the colour and texture sets are found where they are.
VertexLayout LayoutOf(std::uint32_t fvf);

// Decodes the record at `record`, which holds at least the layout's bytes.
InputVertex ReadVertex(const VertexLayout& layout, const std::uint8_t* record);

}  // namespace d3d9::pipeline
