// Flexible vertex formats the pipeline reads: a position (XYZ or XYZRHW), an
// optional diffuse colour and 0 to 8 pairs of texture coordinates.
#pragma once

#include <windows.h>

#include <optional>

namespace d3d9 {

// Bytes one vertex of the format takes; empty for a format outside the above.
std::optional<unsigned> VertexSize(DWORD fvf) noexcept;

}  // namespace d3d9
