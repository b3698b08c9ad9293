// The texture format a decoded image asks for, from what its file holds.
#pragma once

#include <d3d9.h>

namespace d3dx9 {

// An image with an alpha channel (or transparency) gives A8R8G8B8, a grey one L8, any
// other X8R8G8B8. Alpha wins over grey: a grey image with alpha keeps its alpha.
constexpr D3DFORMAT FormatForContent(bool hasAlpha, bool isGrey) {
  if (hasAlpha) return D3DFMT_A8R8G8B8;
  return isGrey ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
}

}  // namespace d3dx9
