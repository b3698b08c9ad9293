// Clipping in clip space. Triangles wholly outside one plane of the view volume
// are dropped; the rest are clipped against the near plane (z >= 0), the far
// plane (z <= w) and a guard band that keeps screen positions inside the
// rasteriser's fixed-point range. The sides of the view volume are left to the
// rasteriser's per-pixel rectangle test.
#pragma once

#include <array>

#include "d3d9/draw_call.h"
#include "d3d9/vertex_processing.h"

namespace d3d9::pipeline {

// Screen positions the rasteriser accepts, in pixels either side of the origin.
inline constexpr double kGuardBandPixels = 16384.0;

// A convex polygon; each clip plane adds at most one vertex to a triangle.
struct ClippedPolygon {
  std::array<ShadedVertex, 3 + 6> vertices;
  int count = 0;
};

class Clipper {
 public:
  // The guard band's planes depend on where the viewport maps clip space.
  explicit Clipper(const Viewport& viewport);

  // Clips a clip-space triangle; an empty polygon when nothing of it is visible.
  // Every vertex of the result has w > 0.
  ClippedPolygon Clip(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c) const;

 private:
  // Inside where x*p[0] + y*p[1] + z*p[2] + w*p[3] >= 0.
  using Plane = std::array<float, 4>;
  std::array<Plane, 6> planes_{};  // near and far planes, then the four guard-band sides
};

}  // namespace d3d9::pipeline
