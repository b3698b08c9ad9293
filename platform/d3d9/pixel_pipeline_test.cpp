// Attributes at the pixel centre: perspective-correct (attribute/w and 1/w
// linear in screen space), checked against the formula at every covered pixel.
#include "d3d9/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

struct Corner {
  double x, y, rhw, red, green;
};

// Screen-space weights of the three corners at (px, py), from the exact positions.
std::array<double, 3> Weights(const std::array<Corner, 3>& c, double px, double py) {
  auto cross = [](const Corner& a, const Corner& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  };
  const double area = cross(c[0], c[1], c[2].x, c[2].y);
  return {cross(c[1], c[2], px, py) / area, cross(c[2], c[0], px, py) / area,
          cross(c[0], c[1], px, py) / area};
}

TEST(PixelPipeline, AttributesArePerspectiveCorrectAtPixelCentres) {
  const std::array<Corner, 3> corners = {
      {{1, 1, 1.0, 0, 255}, {14, 3, 0.125, 255, 0}, {2.5, 13.5, 0.5, 0, 40}}};
  std::vector<testing::ScreenVertex144> vertices;
  for (const Corner& c : corners) {
    const std::uint32_t diffuse = 0xFF000000u | static_cast<std::uint32_t>(c.red) << 16 |
                                  static_cast<std::uint32_t>(c.green) << 8;
    vertices.push_back({float(c.x), float(c.y), 0.5f, float(c.rhw), diffuse, 0, 0});
  }
  testing::TestTarget target(16, 16);
  DrawCall call =
      testing::MakeCall(vertices, testing::kScreenFvf, Primitive::TriangleList, target.Bind());
  pipeline::Draw(call);

  int checked = 0, differFromLinear = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const auto w = Weights(corners, x, y);
      if (std::min({w[0], w[1], w[2]}) < 1e-6) continue;  // outside or on an edge
      ASSERT_TRUE(target.Drawn(x, y)) << x << ", " << y;
      const double rhw = w[0] * corners[0].rhw + w[1] * corners[1].rhw + w[2] * corners[2].rhw;
      auto perspective = [&](double Corner::*channel) {
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += w[i] * (corners[i].*channel) * corners[i].rhw;
        return sum / rhw;
      };
      const double red = perspective(&Corner::red), green = perspective(&Corner::green);
      // A value this close to a half may round either way.
      if (std::abs(red - std::floor(red) - 0.5) < 1e-3) continue;
      if (std::abs(green - std::floor(green) - 0.5) < 1e-3) continue;
      const std::uint32_t pixel = target.Pixel(x, y);
      EXPECT_EQ((pixel >> 16) & 0xFF, std::floor(red + 0.5)) << x << ", " << y;
      EXPECT_EQ((pixel >> 8) & 0xFF, std::floor(green + 0.5)) << x << ", " << y;
      const double linearRed = w[1] * 255;
      if (std::abs(linearRed - red) > 2) ++differFromLinear;
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
  EXPECT_GT(differFromLinear, 20);  // the fixture tells perspective from linear
}

}  // namespace
}  // namespace d3d9::pipeline
