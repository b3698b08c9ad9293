#include "d3d9/vertex_input.h"

#include <d3d9.h>

#include <cstring>

namespace d3d9::pipeline {
namespace {

constexpr std::uint32_t kNormal = 0x010;
constexpr std::uint32_t kPointSize = 0x020;
constexpr std::uint32_t kSpecular = 0x080;

// D3DFVF_TEXCOORDSIZEn: two bits per set above bit 16; 0 means two floats.
int ComponentsOfSet(std::uint32_t fvf, int set) {
  static constexpr int kComponents[4] = {2, 3, 4, 1};
  return kComponents[(fvf >> (16 + 2 * set)) & 3];
}

float ReadFloat(const std::uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

VertexLayout LayoutOf(std::uint32_t fvf) {
  VertexLayout layout;
  const std::uint32_t position = fvf & D3DFVF_POSITION_MASK;
  if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return layout;
  layout.supported = true;
  layout.pretransformed = position == D3DFVF_XYZRHW;
  int offset = layout.pretransformed ? 16 : 12;
  if (fvf & kNormal) offset += 12;
  if (fvf & kPointSize) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & kSpecular) offset += 4;
  layout.texturePairs = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (layout.texturePairs > kMaxTexturePairs) layout.texturePairs = kMaxTexturePairs;
  for (int set = 0; set < layout.texturePairs; ++set) {
    layout.texOffsets[set] = offset;
    layout.texComponents[set] = ComponentsOfSet(fvf, set);
    offset += 4 * layout.texComponents[set];
  }
  return layout;
}

InputVertex ReadVertex(const VertexLayout& layout, const std::uint8_t* record) {
  InputVertex vertex;
  const int positionFloats = layout.pretransformed ? 4 : 3;
  for (int i = 0; i < positionFloats; ++i) vertex.position[i] = ReadFloat(record + 4 * i);
  if (layout.diffuseOffset >= 0) {
    std::memcpy(&vertex.diffuse, record + layout.diffuseOffset, sizeof vertex.diffuse);
  }
  vertex.texturePairs = layout.texturePairs;
  for (int set = 0; set < layout.texturePairs; ++set) {
    const std::uint8_t* at = record + layout.texOffsets[set];
    vertex.tex[set][0] = ReadFloat(at);
    vertex.tex[set][1] = layout.texComponents[set] > 1 ? ReadFloat(at + 4) : 0.0f;
  }
  return vertex;
}

}  // namespace d3d9::pipeline
