#include "d3d9/vertex_format.h"

#include <d3d9.h>

namespace d3d9 {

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
  return size + pairs * 2 * sizeof(float);
}

}  // namespace d3d9
