/*
 * Maps Direct3D formats to texel sizes, row pitches and the pipeline's own formats. PipelineFormat
 * alone decides what counts as a texture format, since IsTextureFormat merely asks whether it has
 * an answer.
 */
#include "d3d9/texel_format.h"

namespace d3d9 {

unsigned BytesPerTexel(D3DFORMAT format) noexcept {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_V8U8:
    case D3DFMT_D16:
      return 2;
    case D3DFMT_L8:
      return 1;
    case D3DFMT_UNKNOWN:
      break;
  }
  return 0;
}

bool IsTextureFormat(D3DFORMAT format) noexcept { return PipelineFormat(format).has_value(); }

std::optional<pipeline::TexelFormat> PipelineFormat(D3DFORMAT format) noexcept {
  using pipeline::TexelFormat;
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return TexelFormat::A8R8G8B8;
    case D3DFMT_X8R8G8B8:
      return TexelFormat::X8R8G8B8;
    case D3DFMT_R5G6B5:
      return TexelFormat::R5G6B5;
    case D3DFMT_X1R5G5B5:
      return TexelFormat::X1R5G5B5;
    case D3DFMT_L8:
      return TexelFormat::L8;
    case D3DFMT_V8U8:
      return TexelFormat::V8U8;
    // D16 has a texel size, so it can be stored, but it cannot be sampled as a texture.
    case D3DFMT_D16:
    case D3DFMT_UNKNOWN:
      break;
  }
  return std::nullopt;
}

unsigned RowPitch(unsigned width, D3DFORMAT format) noexcept {
  constexpr unsigned kRowAlignment = 16;
  const unsigned bytes = width * BytesPerTexel(format);
  // Rounds up to a multiple of 16: five 2-byte texels take 10 bytes, and 25 / 16 * 16 gives 16.
  return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

}  // namespace d3d9
