/*
 * Turns a draw's stage settings into function pointers and argument indices once, then applies
 * them to each pixel. The constructor prepares stages in order and stops at the first one Prepare
 * refuses. Run carries one current colour through the prepared stages, while a bump stage leaves
 * it alone and shifts the next stage's coordinates in the caller's array, before that stage's
 * lookup.
 */
#include "d3d9/texture_stages.h"

namespace d3d9::pipeline {
namespace {

std::uint8_t SelectArg1(std::uint8_t arg1, std::uint8_t) { return arg1; }
std::uint8_t SelectArg2(std::uint8_t, std::uint8_t arg2) { return arg2; }
// (x + 127) / 255 rounds x / 255 to nearest: 255 is odd, so no halves occur.
std::uint8_t Modulate(std::uint8_t arg1, std::uint8_t arg2) {
  // The product is an int, so it cannot wrap: 200 * 240 = 48000, plus 127 is 48127, and the
  // division gives 188.
  return static_cast<std::uint8_t>((arg1 * arg2 + 127) / 255);
}

// The operations that combine arguments; null for the rest.
using ChannelOp = std::uint8_t (*)(std::uint8_t, std::uint8_t);
// Prepare reads null in two ways: as a colour operation it ends the cascade, as an alpha operation
// it passes the current alpha on.
ChannelOp CombiningOp(StageOp op) {
  switch (op) {
    case StageOp::SelectArg1:
      return SelectArg1;
    case StageOp::SelectArg2:
      return SelectArg2;
    case StageOp::Modulate:
      return Modulate;
    default:
      return nullptr;
  }
}

}  // namespace

StageCascade::StageCascade(const std::array<Stage, kStageCount>& stages) {
  while (count_ < kStageCount && Prepare(stages[count_], stages_[count_])) ++count_;
}

bool StageCascade::Prepare(const Stage& stage, ActiveStage& out) {
  auto source = [](StageArg arg) {
    switch (arg) {
      case StageArg::Diffuse:
        return kDiffuse;
      case StageArg::Texture:
        return kTexture;
      default:
        return kCurrent;
    }
  };
  // Set before the branch because bump stages sample through it too.
  out.sampler = TextureSampler(stage.texture, stage.sampler);
  if (stage.colorOp == StageOp::BumpEnvMap) {
    out.bump = true;
    out.m00 = stage.bumpEnvMat[0][0];
    out.m01 = stage.bumpEnvMat[0][1];
    out.m10 = stage.bumpEnvMat[1][0];
    out.m11 = stage.bumpEnvMat[1][1];
    return true;
  }
  out.colorOp = CombiningOp(stage.colorOp);
  if (!out.colorOp) return false;
  out.colorArg1 = source(stage.colorArg1);
  out.colorArg2 = source(stage.colorArg2);
  out.alphaOp = CombiningOp(stage.alphaOp);
  // Without an alpha operation both arguments are the current colour, and SelectArg1 then returns
  // its alpha unchanged. The arguments must be chosen before the null is replaced below.
  out.alphaArg1 = out.alphaOp ? source(stage.alphaArg1) : kCurrent;
  out.alphaArg2 = out.alphaOp ? source(stage.alphaArg2) : kCurrent;
  if (!out.alphaOp) out.alphaOp = SelectArg1;
  // A texture argument counts only if the operation looks at it: SelectArg1 with the texture as
  // second argument needs no lookup.
  const bool colorReads = (out.colorOp != SelectArg2 && out.colorArg1 == kTexture) ||
                          (out.colorOp != SelectArg1 && out.colorArg2 == kTexture);
  const bool alphaReads = (out.alphaOp != SelectArg2 && out.alphaArg1 == kTexture) ||
                          (out.alphaOp != SelectArg1 && out.alphaArg2 == kTexture);
  out.readsTexture = colorReads || alphaReads;
  return true;
}

void StageCascade::Bump(const ActiveStage& stage, int index, StageCoordinates& coordinates) {
  const auto [du, dv] = stage.sampler.SampleBump(coordinates[index][0], coordinates[index][1]);
  // The last stage has no following coordinates to move.
  if (index + 1 >= kStageCount) return;
  // (du, dv) multiplies the matrix as a row vector: with m00 = 0.25, m10 = 0.125 and (1, -1), the
  // first coordinate moves by 0.125.
  coordinates[index + 1][0] += stage.m00 * du + stage.m10 * dv;
  coordinates[index + 1][1] += stage.m01 * du + stage.m11 * dv;
}

Color StageCascade::Run(const Color& diffuse, StageCoordinates& coordinates) const {
  Color current = diffuse;
  for (int i = 0; i < count_; ++i) {
    const ActiveStage& stage = stages_[i];
    if (stage.bump) {
      Bump(stage, i, coordinates);
      continue;
    }
    const Color texture = stage.readsTexture
                              ? stage.sampler.SampleColor(coordinates[i][0], coordinates[i][1])
                              : Color{};
    // The order must match the Source enum, whose values index this array.
    const Color* sources[] = {&diffuse, &current, &texture};
    const Color& c1 = *sources[stage.colorArg1];
    const Color& c2 = *sources[stage.colorArg2];
    const Color& a1 = *sources[stage.alphaArg1];
    const Color& a2 = *sources[stage.alphaArg2];
    // The new colour is complete before it is assigned, so references to current still read the
    // old one.
    current = {stage.colorOp(c1.r, c2.r), stage.colorOp(c1.g, c2.g), stage.colorOp(c1.b, c2.b),
               stage.alphaOp(a1.a, a2.a)};
  }
  return current;
}

}  // namespace d3d9::pipeline
