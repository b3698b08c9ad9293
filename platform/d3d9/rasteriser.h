// The rasteriser: walks a set-up triangle's bounding rectangle and hands every
// pixel whose centre (x, y) is covered to `shade`, top row first. The edge values
// step incrementally; with the top-left bias already folded in, coverage is a
// sign test.
#pragma once

#include <array>
#include <cstdint>

#include "d3d9/triangle_setup.h"

namespace d3d9::pipeline {

// The three biased edge values at a pixel; vertex i's weight is
// (values[i] - edges[i].bias) / area.
using EdgeValues = std::array<std::int64_t, 3>;

template <class Shade>
void Rasterise(const TriangleSetup& triangle, Shade&& shade) {
  const auto& edges = triangle.edges;
  EdgeValues row = {edges[0].atOrigin, edges[1].atOrigin, edges[2].atOrigin};
  for (int y = triangle.bounds.y0; y < triangle.bounds.y1; ++y) {
    EdgeValues e = row;
    for (int x = triangle.bounds.x0; x < triangle.bounds.x1; ++x) {
      if ((e[0] | e[1] | e[2]) >= 0) shade(x, y, e);
      for (int i = 0; i < 3; ++i) e[i] += edges[i].stepX;
    }
    for (int i = 0; i < 3; ++i) row[i] += edges[i].stepY;
  }
}

}  // namespace d3d9::pipeline
