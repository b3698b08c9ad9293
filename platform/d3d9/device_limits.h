// The limits this software device reports, stated once.
#pragma once

namespace d3d9 {

inline constexpr unsigned kMaxTextureWidth = 4096;
inline constexpr unsigned kMaxTextureHeight = 4096;
// Largest ratio between a texture's longer and shorter side.
inline constexpr unsigned kMaxTextureAspectRatio = 4096;

}  // namespace d3d9
