// Draw end to end with the lens pass's states: a world-space quad seen through a
// perspective camera, a V8U8 texture on stage 0 bump-mapping stage 1, whose
// coordinates come from the camera-space position through a COUNT2 matrix. Each
// pixel is checked against the rules worked out in double precision.
#include "d3d9/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

constexpr int kTarget = 64, kBumpSize = 8, kImageSize = 16;
constexpr double kDistance = 620, kNear = 1, kFar = 3000, kStrength = 0.2;

struct LensFixture {
  std::vector<std::uint8_t> bump = std::vector<std::uint8_t>(kBumpSize * kBumpSize * 2);
  std::vector<std::uint32_t> image = std::vector<std::uint32_t>(kImageSize * kImageSize);
  TextureLevel bumpLevel, imageLevel;
  double cotangent = 1 / std::tan(std::atan(1.0) / 2);  // a 45 degree field of view
  double q = kFar / (kFar - kNear);

  LensFixture() {
    std::mt19937 random(3);
    for (auto& b : bump) b = static_cast<std::uint8_t>(random());
    for (auto& texel : image) texel = 0xFF000000u | (random() & 0xFFFFFF);
    bumpLevel = {bump.data(), kBumpSize, kBumpSize, kBumpSize * 2, TexelFormat::V8U8};
    imageLevel = {reinterpret_cast<const std::uint8_t*>(image.data()), kImageSize, kImageSize,
                  kImageSize * 4, TexelFormat::X8R8G8B8};
  }

  std::array<double, 4> Bump(int x, int y) const {
    const auto* at = &bump[(y * kBumpSize + x) * 2];
    auto normalise = [](std::uint8_t b) { return std::max(std::int8_t(b) / 127.0, -1.0); };
    return {normalise(at[0]), normalise(at[1]), 0, 0};
  }
  std::array<double, 4> Image(int x, int y) const {
    const std::uint32_t w = image[y * kImageSize + x];
    return {double((w >> 16) & 0xFF), double((w >> 8) & 0xFF), double(w & 0xFF), 255};
  }

  // The lens square: 512 units wide at z = 0, (tu1, tv1) over it, row 0 at the top.
  std::vector<testing::WorldVertex202> Quad() const {
    return {{-256, -256, 0, 0, 1, 0, 0},
            {-256, 256, 0, 0, 0, 0, 0},
            {256, -256, 0, 1, 1, 0, 0},
            {256, 256, 0, 1, 0, 0, 0}};
  }

  void SetStates(DrawCall& call) const {
    call.view[3][2] = static_cast<float>(kDistance);
    std::memset(call.projection, 0, sizeof call.projection);
    call.projection[0][0] = call.projection[1][1] = static_cast<float>(cotangent);
    call.projection[2][2] = static_cast<float>(q);
    call.projection[2][3] = 1;
    call.projection[3][2] = static_cast<float>(-kNear * q);
    Stage& bumpStage = call.stages[0];
    bumpStage.texture = &bumpLevel;
    bumpStage.sampler.magFilter = bumpStage.sampler.minFilter = Filter::Linear;
    bumpStage.colorOp = StageOp::BumpEnvMap;
    bumpStage.bumpEnvMat[0][0] = bumpStage.bumpEnvMat[1][1] = static_cast<float>(kStrength);
    bumpStage.bumpEnvLScale = 1;
    Stage& imageStage = call.stages[1];
    imageStage.texture = &imageLevel;
    imageStage.sampler = {Address::Clamp, Address::Clamp, Filter::Linear, Filter::Linear,
                          Filter::None};
    imageStage.colorOp = StageOp::SelectArg1;
    imageStage.texCoordSource = TexCoordSource::CameraSpacePosition;
    imageStage.transformTexCoords = true;
    std::memcpy(imageStage.textureTransform, TextureMatrix().data(), sizeof(float) * 16);
  }

  // Maps camera-space (x, y) of the square onto the middle of the image, as the
  // lens pass does: scale P._11 / w * 0.41 with w = P._33 * distance + P._34.
  std::array<float, 16> TextureMatrix() const {
    const double w = q * kDistance + 1;
    std::array<float, 16> t{};
    t[0] = static_cast<float>(cotangent / w * 0.41);
    t[5] = static_cast<float>(cotangent / w * -0.41);
    t[12] = t[13] = 0.5f;
    return t;
  }
};

TEST(Pipeline, LensPassMatchesTheRulesAtEveryPixel) {
  const LensFixture lens;
  const auto quad = lens.Quad();
  testing::TestTarget target(kTarget, kTarget);
  DrawCall call =
      testing::MakeCall(quad, testing::kWorldFvf, Primitive::TriangleStrip, target.Bind());
  lens.SetStates(call);
  pipeline::Draw(call);

  const auto t = lens.TextureMatrix();
  const std::uint16_t depth =
      static_cast<std::uint16_t>(std::floor((lens.q - kNear * lens.q / kDistance) * 65535 + 0.5));
  int drawn = 0;
  for (int py = 0; py < kTarget; ++py) {
    for (int px = 0; px < kTarget; ++px) {
      // The pixel's ray meets the square's plane at camera z = 620.
      const double x = (px - kTarget / 2.0) / (kTarget / 2.0) * kDistance / lens.cotangent;
      const double y = (kTarget / 2.0 - py) / (kTarget / 2.0) * kDistance / lens.cotangent;
      const bool inside = std::abs(x) < 256 && std::abs(y) < 256;
      ASSERT_EQ(target.Drawn(px, py), inside) << px << ", " << py;
      if (!inside) continue;
      ++drawn;
      EXPECT_EQ(target.Depth(px, py), depth);
      const auto bump =
          testing::ReferenceBilinear([&](int i, int j) { return lens.Bump(i, j); }, kBumpSize,
                                     kBumpSize, (x + 256) / 512, (256 - y) / 512, Address::Wrap);
      const double s = x * t[0] + t[12] + kStrength * bump[0];
      const double u = y * t[5] + t[13] + kStrength * bump[1];
      const auto color = testing::ReferenceBilinear([&](int i, int j) { return lens.Image(i, j); },
                                                    kImageSize, kImageSize, s, u, Address::Clamp);
      const std::uint32_t pixel = target.Pixel(px, py);
      EXPECT_NEAR((pixel >> 16) & 0xFF, color[0], 1.0) << px << ", " << py;
      EXPECT_NEAR((pixel >> 8) & 0xFF, color[1], 1.0) << px << ", " << py;
      EXPECT_NEAR(pixel & 0xFF, color[2], 1.0) << px << ", " << py;
    }
  }
  // The square fills the view but for a fraction of a pixel at its edges.
  EXPECT_EQ(drawn, (kTarget - 1) * (kTarget - 1));
}

}  // namespace
}  // namespace d3d9::pipeline
