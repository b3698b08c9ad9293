// The texture stage cascade, chosen once per draw and run for every pixel.
//
// Stages run from 0 until the first whose colour operation is Disable. Colour
// operations SelectArg1, SelectArg2, Modulate (per channel, round(a * b / 255));
// alpha operations the same on the alpha channel, with Disable (or BumpEnvMap)
// passing the current alpha on.
//
// BumpEnvMap samples the stage's texture as a (du, dv) pair and moves the next
// stage's coordinates by the bump matrix; the colour and alpha pass through it
// unchanged.
#pragma once

#include <array>

#include "d3d9/color.h"
#include "d3d9/draw_call.h"
#include "d3d9/sampler.h"

namespace d3d9::pipeline {

using StageCoordinates = std::array<std::array<float, 2>, kStageCount>;

class StageCascade {
 public:
  // The stages' textures must outlive the cascade.
  explicit StageCascade(const std::array<Stage, kStageCount>& stages);

  // How many stages run; only their coordinates are read.
  int ActiveCount() const { return count_; }

  // The pixel's colour from its diffuse colour and its stages' coordinates, which
  // bump stages move on the way.
  Color Run(const Color& diffuse, StageCoordinates& coordinates) const;

 private:
  enum Source { kDiffuse, kCurrent, kTexture };
  using ChannelOp = std::uint8_t (*)(std::uint8_t arg1, std::uint8_t arg2);
  struct ActiveStage {
    bool bump = false;
    bool readsTexture = false;
    ChannelOp colorOp = nullptr;
    ChannelOp alphaOp = nullptr;
    Source colorArg1 = kCurrent, colorArg2 = kCurrent, alphaArg1 = kCurrent, alphaArg2 = kCurrent;
    float m00 = 0, m01 = 0, m10 = 0, m11 = 0;
    TextureSampler sampler;
  };

  static bool Prepare(const Stage& stage, ActiveStage& out);
  static void Bump(const ActiveStage& stage, int index, StageCoordinates& coordinates);

  std::array<ActiveStage, kStageCount> stages_;
  int count_ = 0;
};

}  // namespace d3d9::pipeline
