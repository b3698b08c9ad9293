// The rasteriser: walks a set-up triangle's bounding rectangle and hands every
// pixel whose centre (x, y) is covered to `shade`, top row first. The edge values
// step incrementally; with the top-left bias already folded in, coverage is a
// sign test. RasteriseSpans finds the same pixels a row at a time.
#pragma once

#include <algorithm>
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

// The pixels of one row of the bounding rectangle, counted from its left end, that
// one edge leaves covered: those k (0 <= k < count) with value + k * step >= 0,
// where value is the edge's value at the left end. A triangle's covered pixels in
// a row are the intersection of its three edges' runs.
struct CoveredRun {
  std::int64_t first, last;  // inclusive; empty when first > last
};

inline CoveredRun EdgeRun(std::int64_t value, std::int64_t step, std::int64_t count) {
  if (step == 0) return value >= 0 ? CoveredRun{0, count - 1} : CoveredRun{0, -1};
  if (step > 0) return {value >= 0 ? 0 : (-value + step - 1) / step, count - 1};
  return {0, value < 0 ? -1 : std::min(count - 1, value / -step)};
}

// Hands `span` every row's covered pixels as one run: span(x, y, count, edges),
// with the edge values at (x, y). Rows without covered pixels are skipped.
template <class Span>
void RasteriseSpans(const TriangleSetup& triangle, Span&& span) {
  const auto& edges = triangle.edges;
  const std::int64_t width = triangle.bounds.x1 - triangle.bounds.x0;
  EdgeValues row = {edges[0].atOrigin, edges[1].atOrigin, edges[2].atOrigin};
  for (int y = triangle.bounds.y0; y < triangle.bounds.y1; ++y) {
    CoveredRun run{0, width - 1};
    for (int i = 0; i < 3; ++i) {
      const CoveredRun edge = EdgeRun(row[i], edges[i].stepX, width);
      run = {std::max(run.first, edge.first), std::min(run.last, edge.last)};
    }
    if (run.first <= run.last) {
      EdgeValues e;
      for (int i = 0; i < 3; ++i) e[i] = row[i] + run.first * edges[i].stepX;
      span(triangle.bounds.x0 + static_cast<int>(run.first), y,
           static_cast<int>(run.last - run.first + 1), e);
    }
    for (int i = 0; i < 3; ++i) row[i] += edges[i].stepY;
  }
}

}  // namespace d3d9::pipeline
