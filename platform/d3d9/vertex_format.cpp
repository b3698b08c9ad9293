/*
 * Turns a vertex format code into a record size and into field offsets. The two follow different
 * rules: VertexSize refuses any bit it does not count, while LayoutOf steps over normal, point
 * size and specular fields and honours each set's component count. ReadVertex later follows those
 * offsets.
 */
#include "d3d9/vertex_format.h"

#include <d3d9.h>

namespace d3d9 {
namespace {

constexpr DWORD kNormal = 0x010;
constexpr DWORD kPointSize = 0x020;
constexpr DWORD kSpecular = 0x080;

// D3DFVF_TEXCOORDSIZEn: two bits per set above bit 16; 0 means two floats.
int ComponentsOfSet(DWORD fvf, int set) {
  // Codes 0 to 3 select 2, 3, 4 or 1 floats; set 1 takes its code from bits 18 and 19.
  static constexpr int kComponents[4] = {2, 3, 4, 1};
  return kComponents[(fvf >> (16 + 2 * set)) & 3];
}

}  // namespace

std::optional<unsigned> VertexSize(DWORD fvf) noexcept {
  constexpr DWORD kKnownBits = D3DFVF_POSITION_MASK | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK;
  constexpr unsigned kMaxTexCoordPairs = 8;
  if ((fvf & ~kKnownBits) != 0) return std::nullopt;

  unsigned size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      size = 3 * sizeof(float);
      break;
    case D3DFVF_XYZRHW:
      size = 4 * sizeof(float);
      break;
    default:
      return std::nullopt;
  }
  if (fvf & D3DFVF_DIFFUSE) size += sizeof(DWORD);
  const unsigned pairs = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (pairs > kMaxTexCoordPairs) return std::nullopt;
  // Two floats per set holds because the set-size bits were refused above: XYZRHW with diffuse and
  // one pair gives 16 + 4 + 8 = 28.
  return size + pairs * 2 * sizeof(float);
}

pipeline::VertexLayout LayoutOf(DWORD fvf) noexcept {
  pipeline::VertexLayout layout;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return layout;
  layout.supported = true;
  layout.pretransformed = position == D3DFVF_XYZRHW;
  // Runs in record order, so unread fields must still advance it: XYZ with a normal puts diffuse
  // at 12 + 12 = 24.
  int offset = layout.pretransformed ? 16 : 12;
  if (fvf & kNormal) offset += 12;
  if (fvf & kPointSize) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & kSpecular) offset += 4;
  layout.texturePairs = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (layout.texturePairs > pipeline::kMaxTexturePairs) {
    layout.texturePairs = pipeline::kMaxTexturePairs;
  }
  for (int set = 0; set < layout.texturePairs; ++set) {
    layout.texOffsets[set] = offset;
    layout.texComponents[set] = ComponentsOfSet(fvf, set);
    offset += 4 * layout.texComponents[set];
  }
  return layout;
}

}  // namespace d3d9
