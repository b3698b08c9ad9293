// Vertex processing as a draw shows it: world then view then projection, and
// texture coordinates generated from the camera-space position through a COUNT2
// texture matrix, or taken from a pair through one.
#include "d3d9/vertex_processing.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

constexpr int kTexSize = 16;

// Every texel differs: red = 16 * x, green = 16 * y.
class CodedTexture {
 public:
  CodedTexture() : texels_(kTexSize * kTexSize) {
    for (int y = 0; y < kTexSize; ++y) {
      for (int x = 0; x < kTexSize; ++x) texels_[y * kTexSize + x] = Color(x, y);
    }
    level_ = {reinterpret_cast<const std::uint8_t*>(texels_.data()), kTexSize, kTexSize,
              kTexSize * 4, TexelFormat::X8R8G8B8};
  }
  static std::uint32_t Color(int x, int y) {
    return 0xFF000033u | (16u * x) << 16 | (16u * y) << 8;
  }
  const TextureLevel* level() const { return &level_; }

 private:
  std::vector<std::uint32_t> texels_;
  TextureLevel level_;
};

// A texel index from a coordinate, or -1 when it lies too near a texel border
// for float rounding to settle which side.
int TexelOf(double coordinate) {
  const double x = coordinate * kTexSize;
  if (std::abs(x - std::round(x)) < 0.02) return -1;
  return static_cast<int>(std::floor(x));
}

void SelectTexture(Stage& stage, const TextureLevel* level) {
  stage.texture = level;
  stage.colorOp = StageOp::SelectArg1;
  stage.sampler.addressU = stage.sampler.addressV = Address::Clamp;
}

// A 4 x 4 quad in the world's z = 0 plane, tilted by the world matrix (a turn
// about x) and pushed away by the view matrix, seen through a perspective
// projection. Every pixel's expected coordinates come from intersecting its ray
// with the quad's plane in camera space and applying the texture matrix.
TEST(VertexProcessing, CameraSpacePositionThroughTheTextureMatrix) {
  const double angle = 0.7, c = std::cos(angle), s = std::sin(angle), distance = 8;
  const double scale = 2, n = 1, f = 100, q = f / (f - n);
  const float t[4][4] = {
      {0.1f, -0.01f, 0, 0}, {0.02f, 0.1f, 0, 0}, {0.03f, 0.04f, 0, 0}, {0.2f, 0.1f, 0, 0}};
  const std::vector<testing::WorldVertex202> quad = {{-2, -2, 0, 0, 0, 0, 0},
                                                     {-2, 2, 0, 0, 0, 0, 0},
                                                     {2, -2, 0, 0, 0, 0, 0},
                                                     {2, 2, 0, 0, 0, 0, 0}};
  testing::TestTarget target(32, 32);
  DrawCall call =
      testing::MakeCall(quad, testing::kWorldFvf, Primitive::TriangleStrip, target.Bind());
  call.cullMode = Cull::None;
  const float world[4][4] = {
      {1, 0, 0, 0}, {0, float(c), float(s), 0}, {0, float(-s), float(c), 0}, {0, 0, 0, 1}};
  const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, float(distance), 1}};
  const float projection[4][4] = {{float(scale), 0, 0, 0},
                                  {0, float(scale), 0, 0},
                                  {0, 0, float(q), 1},
                                  {0, 0, float(-n * q), 0}};
  std::memcpy(call.world, world, sizeof world);
  std::memcpy(call.view, view, sizeof view);
  std::memcpy(call.projection, projection, sizeof projection);
  const CodedTexture texture;
  SelectTexture(call.stages[0], texture.level());
  call.stages[0].texCoordSource = TexCoordSource::CameraSpacePosition;
  call.stages[0].transformTexCoords = true;
  std::memcpy(call.stages[0].textureTransform, t, sizeof t);
  pipeline::Draw(call);

  int checked = 0;
  for (int py = 0; py < 32; ++py) {
    for (int px = 0; px < 32; ++px) {
      const double xn = (px - 16) / 16.0, yn = (16 - py) / 16.0;
      // Camera space: the quad's plane is z = distance + y * tan(angle).
      const double z = distance / (1 - yn / scale * std::tan(angle));
      const double x = xn * z / scale, y = yn * z / scale;
      const double worldY = y / c;
      if (std::abs(std::abs(x) - 2) < 0.05 || std::abs(std::abs(worldY) - 2) < 0.05) continue;
      const bool inside = std::abs(x) < 2 && std::abs(worldY) < 2;
      ASSERT_EQ(target.Drawn(px, py), inside) << px << ", " << py;
      if (!inside) continue;
      const double u = x * t[0][0] + y * t[1][0] + z * t[2][0] + t[3][0];
      const double v = x * t[0][1] + y * t[1][1] + z * t[2][1] + t[3][1];
      const int tx = TexelOf(u), ty = TexelOf(v);
      if (tx < 0 || ty < 0) continue;
      EXPECT_EQ(target.Pixel(px, py), CodedTexture::Color(tx, ty)) << px << ", " << py;
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
}

// A plain pair extends as (u, v, 1, 0): the matrix's third row shifts it and the
// fourth does not.
TEST(VertexProcessing, PairThroughCount2TextureMatrix) {
  const float lo = 0.5f / kTexSize, hi = (kTexSize + 0.5f) / kTexSize;
  const std::vector<testing::ScreenVertex144> quad = {
      {0, kTexSize, 0.5f, 1, 0xFFFFFFFF, lo, hi},
      {0, 0, 0.5f, 1, 0xFFFFFFFF, lo, lo},
      {kTexSize, kTexSize, 0.5f, 1, 0xFFFFFFFF, hi, hi},
      {kTexSize, 0, 0.5f, 1, 0xFFFFFFFF, hi, lo}};
  testing::TestTarget target(kTexSize, kTexSize);
  DrawCall call =
      testing::MakeCall(quad, testing::kScreenFvf, Primitive::TriangleStrip, target.Bind());
  const CodedTexture texture;
  SelectTexture(call.stages[0], texture.level());
  call.stages[0].transformTexCoords = true;
  call.stages[0].textureTransform[2][0] = 0.25f;    // + 4 texels in u
  call.stages[0].textureTransform[2][1] = -0.125f;  // - 2 texels in v
  call.stages[0].textureTransform[3][0] = 0.5f;     // multiplied by 0
  pipeline::Draw(call);
  for (int y = 0; y < kTexSize; ++y) {
    for (int x = 0; x < kTexSize; ++x) {
      const int tx = std::min(x + 4, kTexSize - 1), ty = std::max(y - 2, 0);
      EXPECT_EQ(target.Pixel(x, y), CodedTexture::Color(tx, ty)) << x << ", " << y;
    }
  }
}

TEST(VertexProcessing, VerticesWithoutDiffuseAreWhite) {
  struct Position {
    float x, y, z;
  };
  const std::vector<Position> triangle = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}};
  testing::TestTarget target(8, 8);
  DrawCall call = testing::MakeCall(triangle, D3DFVF_XYZ, Primitive::TriangleList, target.Bind());
  pipeline::Draw(call);
  EXPECT_EQ(target.Pixel(1, 1), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace d3d9::pipeline
