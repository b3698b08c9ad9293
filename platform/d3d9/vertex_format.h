// Flexible vertex formats the pipeline reads: a position (XYZ or XYZRHW), an
// optional diffuse colour and 0 to 8 pairs of texture coordinates.
#pragma once

#include <windows.h>

#include <optional>

#include "d3d9/draw_call.h"

namespace d3d9 {

// Bytes one vertex of the format takes; empty for a format outside the above.
std::optional<unsigned> VertexSize(DWORD fvf) noexcept;

// Where the fields of an XYZ or XYZRHW record sit, skipping normal, point size
// and specular fields so that the colour and texture sets are found where they
// are; not supported for any other position.
pipeline::VertexLayout LayoutOf(DWORD fvf) noexcept;

}  // namespace d3d9
