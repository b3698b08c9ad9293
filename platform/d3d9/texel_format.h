// What the device knows of each pixel format it stores.
#pragma once

#include <d3d9.h>

#include <optional>

#include "d3d9/draw_call.h"

namespace d3d9 {

// Bytes one texel of the format takes, or 0 for a format the device cannot store.
unsigned BytesPerTexel(D3DFORMAT format) noexcept;

// Whether textures can be made in the format.
bool IsTextureFormat(D3DFORMAT format) noexcept;

// The pipeline's name for a texture format; empty for any other format.
std::optional<pipeline::TexelFormat> PipelineFormat(D3DFORMAT format) noexcept;

// Row pitch for a surface of that width: rows start on 16-byte boundaries.
unsigned RowPitch(unsigned width, D3DFORMAT format) noexcept;

}  // namespace d3d9
