// The stage cascade: operations and arguments, where DISABLE ends it, and bump
// mapping moving the next stage's lookup by the bump matrix.
#include "d3d9/texture_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

std::uint8_t RoundedProduct(int a, int b) {
  return static_cast<std::uint8_t>(std::floor(a * b / 255.0 + 0.5));
}

TEST(TextureStages, OperationsAndArguments) {
  const Color diffuse = {200, 100, 50, 30};
  const std::uint8_t texel[4] = {0x11, 0x80, 0xF0, 0x99};  // B, G, R, A
  const TextureLevel level = {texel, 1, 1, 4, TexelFormat::A8R8G8B8};
  const Color texture = {0xF0, 0x80, 0x11, 0x99};
  const Color modulated = {RoundedProduct(200, 0xF0), RoundedProduct(100, 0x80),
                           RoundedProduct(50, 0x11), RoundedProduct(30, 0x99)};
  struct Case {
    const char* name;
    StageOp op;
    StageArg arg1, arg2;
    const TextureLevel* texture;
    Color expected;
  };
  const Case cases[] = {
      {"disable at stage 0", StageOp::Disable, StageArg::Texture, StageArg::Current, &level,
       diffuse},
      {"select texture", StageOp::SelectArg1, StageArg::Texture, StageArg::Current, &level,
       texture},
      {"select current", StageOp::SelectArg2, StageArg::Texture, StageArg::Current, &level,
       diffuse},
      {"select diffuse", StageOp::SelectArg1, StageArg::Diffuse, StageArg::Texture, &level,
       diffuse},
      {"modulate", StageOp::Modulate, StageArg::Texture, StageArg::Diffuse, &level, modulated},
      {"no texture", StageOp::SelectArg1, StageArg::Texture, StageArg::Current, nullptr,
       {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    std::array<Stage, kStageCount> stages;
    stages[0].texture = c.texture;
    stages[0].colorOp = stages[0].alphaOp = c.op;
    stages[0].colorArg1 = stages[0].alphaArg1 = c.arg1;
    stages[0].colorArg2 = stages[0].alphaArg2 = c.arg2;
    StageCoordinates coordinates{};
    EXPECT_EQ(StageCascade(stages).Run(diffuse, coordinates), c.expected) << c.name;
  }
}

TEST(TextureStages, LaterStagesSeeTheCurrentColourUntilOneIsDisabled) {
  const std::uint8_t grey[4] = {0x80, 0x80, 0x80, 0xFF};
  const TextureLevel level = {grey, 1, 1, 4, TexelFormat::X8R8G8B8};
  std::array<Stage, kStageCount> stages;
  for (Stage& stage : stages) {
    stage.texture = &level;
    stage.colorOp = StageOp::Modulate;
  }
  stages[2].colorOp = StageOp::Disable;  // ends the cascade: stage 3 never runs
  const Color diffuse = {255, 60, 7, 255};
  auto modulateTwice = [](int c) { return RoundedProduct(RoundedProduct(c, 0x80), 0x80); };
  const Color expected = {modulateTwice(255), modulateTwice(60), modulateTwice(7), 255};
  StageCoordinates coordinates{};
  const StageCascade cascade(stages);
  EXPECT_EQ(cascade.ActiveCount(), 2);
  EXPECT_EQ(cascade.Run(diffuse, coordinates), expected);
}

// Stage 0 bump-maps a 1 x 1 V8U8 texture (du, dv) = (1, -1) onto stage 1's
// lookup of an 8 x 8 texture whose texels are all different. Every pixel centre
// of the 8 x 8 quad sits on a texel centre, and the matrix moves by whole texels,
// so the expected texel is exact.
TEST(TextureStages, BumpMovesTheNextStagesLookupByTheMatrix) {
  constexpr int kSize = 8;
  std::vector<std::uint32_t> image(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) image[y * kSize + x] = 0xFF000000u | x << 16 | y << 8 | 0x5A;
  }
  const TextureLevel imageLevel = {reinterpret_cast<const std::uint8_t*>(image.data()), kSize,
                                   kSize, kSize * 4, TexelFormat::X8R8G8B8};
  const std::uint8_t bump[2] = {127, 0x80};  // du = 1, dv = -1
  const TextureLevel bumpLevel = {bump, 1, 1, 2, TexelFormat::V8U8};
  // u' = u + M00 du + M10 dv, v' = v + M01 du + M11 dv, in texels of 1/8.
  const float m00 = 0.25f, m01 = -0.375f, m10 = 0.125f, m11 = 0.5f;
  const int shiftX = static_cast<int>(std::lround((m00 * 1 + m10 * -1) * kSize));  // +1
  const int shiftY = static_cast<int>(std::lround((m01 * 1 + m11 * -1) * kSize));  // -7

  // The quad spans pixels 0..8 so that pixel i's centre gets u = (i + 0.5) / 8.
  const float lo = 0.5f / kSize, hi = (kSize + 0.5f) / kSize;
  const std::vector<testing::ScreenVertex144> quad = {{0, kSize, 0.5f, 1, 0xFFFFFFFF, lo, hi},
                                                      {0, 0, 0.5f, 1, 0xFFFFFFFF, lo, lo},
                                                      {kSize, kSize, 0.5f, 1, 0xFFFFFFFF, hi, hi},
                                                      {kSize, 0, 0.5f, 1, 0xFFFFFFFF, hi, lo}};
  testing::TestTarget target(kSize, kSize);
  DrawCall call =
      testing::MakeCall(quad, testing::kScreenFvf, Primitive::TriangleStrip, target.Bind());
  call.stages[0].texture = &bumpLevel;
  call.stages[0].colorOp = StageOp::BumpEnvMap;
  call.stages[0].bumpEnvMat[0][0] = m00;
  call.stages[0].bumpEnvMat[0][1] = m01;
  call.stages[0].bumpEnvMat[1][0] = m10;
  call.stages[0].bumpEnvMat[1][1] = m11;
  call.stages[1].texture = &imageLevel;
  call.stages[1].colorOp = StageOp::SelectArg1;
  call.stages[1].texCoordPair = 0;
  pipeline::Draw(call);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int tx = (x + shiftX + kSize) % kSize, ty = (y + shiftY + kSize) % kSize;
      EXPECT_EQ(target.Pixel(x, y) & 0xFFFFFF, image[ty * kSize + tx] & 0xFFFFFF) << x << ", " << y;
    }
  }
}

TEST(TextureStages, BumpStagePassesTheColourThrough) {
  const std::uint8_t bump[2] = {40, 90};
  const TextureLevel bumpLevel = {bump, 1, 1, 2, TexelFormat::V8U8};
  std::array<Stage, kStageCount> stages;
  stages[0].texture = &bumpLevel;
  stages[0].colorOp = StageOp::BumpEnvMap;
  stages[0].bumpEnvMat[0][0] = 0.5f;
  const Color diffuse = {9, 99, 199, 255};
  StageCoordinates coordinates{};
  EXPECT_EQ(StageCascade(stages).Run(diffuse, coordinates), diffuse);
  EXPECT_FLOAT_EQ(coordinates[1][0], 0.5f * 40 / 127);  // the next pair moved all the same
}

}  // namespace
}  // namespace d3d9::pipeline
