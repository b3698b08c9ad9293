// Coverage: the top-left fill rule on pixel centres at integer positions, strip
// winding and culling.
#include "d3d9/rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

using testing::kScreenFvf;
using testing::MakeCall;
using testing::ScreenVertex144;
using testing::TestTarget;
using Pixels = std::set<std::pair<int, int>>;

ScreenVertex144 At(float x, float y) { return {x, y, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0}; }

Pixels DrawnPixels(const TestTarget& target) {
  Pixels drawn;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      if (target.Drawn(x, y)) drawn.insert({x, y});
    }
  }
  return drawn;
}

Pixels Draw(const std::vector<ScreenVertex144>& vertices, Primitive primitive,
            Cull cullMode = Cull::CounterClockwise) {
  TestTarget target(8, 8);
  DrawCall call = MakeCall(vertices, kScreenFvf, primitive, target.Bind());
  call.cullMode = cullMode;
  pipeline::Draw(call);
  return DrawnPixels(target);
}

// Centres (x, y) with x0 <= x < x1 and y0 <= y < y1: left and top edges in,
// right and bottom edges out.
Pixels HalfOpenRect(int x0, int y0, int x1, int y1) {
  Pixels pixels;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) pixels.insert({x, y});
  }
  return pixels;
}

// The quad (1, 1)-(5, 5) as a clockwise strip; its diagonal runs through the
// centres (2, 2), (3, 3), (4, 4).
const std::vector<ScreenVertex144> kQuadStrip = {At(1, 5), At(1, 1), At(5, 5), At(5, 1)};

TEST(Rasteriser, StripCoversExactlyTheHalfOpenRectangle) {
  EXPECT_EQ(Draw(kQuadStrip, Primitive::TriangleStrip), HalfOpenRect(1, 1, 5, 5));
}

TEST(Rasteriser, SharedDiagonalBelongsToExactlyOneTriangle) {
  // The strip's two triangles, in the order the strip draws them.
  const Pixels lower = Draw({kQuadStrip[0], kQuadStrip[1], kQuadStrip[2]}, Primitive::TriangleList);
  const Pixels upper = Draw({kQuadStrip[2], kQuadStrip[1], kQuadStrip[3]}, Primitive::TriangleList);
  Pixels both;
  for (const auto& p : lower) {
    if (upper.count(p)) both.insert(p);
  }
  EXPECT_TRUE(both.empty());
  Pixels all = lower;
  all.insert(upper.begin(), upper.end());
  EXPECT_EQ(all, HalfOpenRect(1, 1, 5, 5));
  // The diagonal is the upper triangle's left edge and the lower one's right edge.
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(upper.count({i, i})) << i;
}

TEST(Rasteriser, FlatTopAndBottomEdges) {
  // Apex down: the flat edge at y = 1 is a top edge (in). A centre on a vertex is
  // drawn only when every edge through it is a left or top one.
  const Pixels drawn = Draw({At(1, 1), At(5, 1), At(3, 5)}, Primitive::TriangleList);
  EXPECT_TRUE(drawn.count({1, 1}));   // top and left edge
  EXPECT_FALSE(drawn.count({5, 1}));  // top and right edge
  EXPECT_FALSE(drawn.count({3, 5}));  // left and right edge
  EXPECT_TRUE(drawn.count({3, 4}));
  // Apex up: the flat edge at y = 5 is a bottom edge (out).
  const Pixels up = Draw({At(3, 1), At(5, 5), At(1, 5)}, Primitive::TriangleList);
  for (int x = 0; x < 8; ++x) EXPECT_FALSE(up.count({x, 5})) << x;
  EXPECT_FALSE(up.count({3, 1}));  // apex: on the right edge too
  EXPECT_TRUE(up.count({2, 4}));
}

TEST(Rasteriser, CullModes) {
  const std::vector<ScreenVertex144> clockwise = {At(1, 1), At(5, 1), At(1, 5)};
  const std::vector<ScreenVertex144> counterClockwise = {At(1, 1), At(1, 5), At(5, 1)};
  struct Case {
    const std::vector<ScreenVertex144>* vertices;
    Cull cullMode;
    bool drawn;
  };
  const Case cases[] = {
      {&clockwise, Cull::CounterClockwise, true},
      {&counterClockwise, Cull::CounterClockwise, false},
      {&clockwise, Cull::Clockwise, false},
      {&counterClockwise, Cull::Clockwise, true},
      {&clockwise, Cull::None, true},
      {&counterClockwise, Cull::None, true},
  };
  for (const Case& c : cases) {
    const Pixels drawn = Draw(*c.vertices, Primitive::TriangleList, c.cullMode);
    EXPECT_EQ(!drawn.empty(), c.drawn) << "cull mode " << static_cast<int>(c.cullMode);
  }
  // Both windings cover the same pixels when drawn.
  EXPECT_EQ(Draw(clockwise, Primitive::TriangleList, Cull::None),
            Draw(counterClockwise, Primitive::TriangleList, Cull::None));
}

TEST(Rasteriser, OnlyPixelsInsideTheViewport) {
  TestTarget target(8, 8);
  DrawCall call = MakeCall(kQuadStrip, kScreenFvf, Primitive::TriangleStrip, target.Bind());
  call.viewport = {2, 0, 2, 3, 0, 1};
  pipeline::Draw(call);
  EXPECT_EQ(DrawnPixels(target), HalfOpenRect(2, 1, 4, 3));
}

TEST(Rasteriser, SubPixelPositionsAreKept) {
  // A left edge at x = 2 - 1/256 covers column 2; one at 2 + 1/256 does not.
  const float eps = 1.0f / 256;
  EXPECT_TRUE(
      Draw({At(2 - eps, 1), At(6, 1), At(2 - eps, 5)}, Primitive::TriangleList).count({2, 3}));
  EXPECT_FALSE(
      Draw({At(2 + eps, 1), At(6, 1), At(2 + eps, 5)}, Primitive::TriangleList).count({2, 3}));
}

TEST(Rasteriser, UnusablePositionsDrawNothing) {
  // Pretransformed positions are not clipped: outside the guard band, not finite
  // or with rhw <= 0 the triangle is dropped whole.
  const float nan = NAN, inf = INFINITY;
  const std::vector<ScreenVertex144> cases[] = {
      {At(1, 1), At(5, 1), At(1e9f, 5)},
      {At(1, 1), At(5, 1), At(nan, 5)},
      {At(1, 1), At(inf, 1), At(1, 5)},
      {At(1, 1), At(5, 1), {1, 5, 0.5f, 0, 0xFFFFFFFF, 0, 0}},
      {At(1, 1), At(5, 1), {1, 5, 0.5f, -1, 0xFFFFFFFF, 0, 0}},
  };
  for (const auto& triangle : cases) {
    EXPECT_TRUE(Draw(triangle, Primitive::TriangleList, Cull::None).empty());
  }
}

TEST(Rasteriser, SpansCoverExactlyThePixelsOfThePixelWalk) {
  // Random triangles, slivers and ones reaching far past the clip rectangle.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> near(-8, 72), far(-3000, 3000);
  const PixelRect clip{0, 0, 64, 64};
  int compared = 0;
  for (int n = 0; n < 2000; ++n) {
    auto& spread = n % 4 == 3 ? far : near;
    pipeline::ScreenVertex v[3];
    for (auto& vertex : v) vertex = {.x = spread(random), .y = spread(random), .z = 0.5, .rhw = 1};
    if (n % 5 == 4) v[2].x = v[1].x + 1.0 / 512;  // a near-vertical sliver
    TriangleSetup triangle;
    if (!SetupTriangle(v[0], v[1], v[2], Cull::None, clip, triangle)) continue;
    Pixels walked, spans;
    Rasterise(triangle, [&](int x, int y, const EdgeValues&) { walked.insert({x, y}); });
    RasteriseSpans(triangle, [&](int x, int y, int count, const EdgeValues& edges) {
      EXPECT_TRUE((edges[0] | edges[1] | edges[2]) >= 0) << "span start uncovered";
      for (int k = 0; k < count; ++k) spans.insert({x + k, y});
    });
    ASSERT_EQ(spans, walked) << "triangle " << n;
    compared += !walked.empty();
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace d3d9::pipeline
