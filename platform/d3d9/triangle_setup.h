// Triangle set-up: screen mapping, snapping to the sub-pixel grid, culling, and
// the edge functions and per-vertex attributes the rasteriser and pixels use.
#pragma once

#include <array>
#include <cstdint>

#include "d3d9/draw_call.h"
#include "d3d9/vertex_processing.h"

namespace d3d9::pipeline {

// Pixel rectangle, half-open: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A vertex in screen space: X right, Y down, in pixels; Z for the depth test.
struct ScreenVertex {
  double x = 0, y = 0, z = 0;
  double rhw = 0;  // 1/w
  std::array<float, kVaryingCount> varyings{};
};

// Positions snap to 1/256 pixel (8 fractional bits). Screen positions are kept
// within +-2^14 pixels (the guard band), so a snapped coordinate fits 23 bits,
// an edge's deltas 24 bits and an edge function's value (a sum of two products of
// deltas) 49 bits: 64-bit arithmetic holds it with room to spare.
inline constexpr int kSubpixelBits = 8;
inline constexpr std::int64_t kSubpixelScale = 1 << kSubpixelBits;

// E(p) = (b - a) x (p - a) for the edge a -> b, with the top-left bias folded in,
// so a pixel is inside when all three values are >= 0.
struct EdgeFunction {
  std::int64_t atOrigin = 0;  // value at the pixel (bounds.x0, bounds.y0), biased
  std::int64_t stepX = 0;     // change per pixel to the right
  std::int64_t stepY = 0;     // change per pixel down
  std::int64_t bias = 0;      // 0 on a left or top edge, -1 otherwise
};

// An attribute linear in screen space, from vertex 0 toward vertices 1 and 2;
// constant attributes stay exactly constant.
struct LinearAttribute {
  double base = 0, toward1 = 0, toward2 = 0;
  double At(double weight1, double weight2) const {
    return base + weight1 * toward1 + weight2 * toward2;
  }
};

// Vertices ordered clockwise on the screen; edge i lies opposite vertex i, so its
// unbiased value over twice the area is vertex i's screen-space weight.
struct TriangleSetup {
  std::array<EdgeFunction, 3> edges;
  PixelRect bounds;  // covered pixels lie inside; already within the clip rectangle
  double area = 0;   // twice the area, in sub-pixel units squared; > 0
  LinearAttribute z;
  LinearAttribute rhw;
  std::array<LinearAttribute, kVaryingCount> varyingsOverW;  // attribute * rhw
};

// Maps a clipped vertex (w > 0) through the viewport.
ScreenVertex ToScreen(const ShadedVertex& v, const Viewport& viewport);

// A pretransformed vertex is already in screen space.
ScreenVertex FromPretransformed(const ShadedVertex& v);

// Sets up a triangle given in drawing order. False when it is culled, degenerate,
// outside `clip`, or has a position that is not finite, lies outside the guard
// band or has rhw <= 0.
bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   Cull cullMode, const PixelRect& clip, TriangleSetup& out);

}  // namespace d3d9::pipeline
