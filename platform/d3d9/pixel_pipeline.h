// What happens to one covered pixel: the depth test, perspective-correct
// attributes at the pixel centre, the texture stages and the colour write. The
// per-draw choices (depth comparison, stage cascade) are made at construction.
#pragma once

#include "d3d9/depth_buffer.h"
#include "d3d9/draw_call.h"
#include "d3d9/rasteriser.h"
#include "d3d9/texture_stages.h"
#include "d3d9/triangle_setup.h"

namespace d3d9::pipeline {

class PixelPipeline {
 public:
  // Keeps pointers into `call`'s target and textures, which must outlive it.
  explicit PixelPipeline(const DrawCall& call);

  // Shades pixel (x, y) of `triangle`, inside the target, given its edge values.
  void Shade(const TriangleSetup& triangle, int x, int y, const EdgeValues& edges) const;

 private:
  // The depth test for the pixel; writes the new depth when it passes.
  bool PassesDepth(const TriangleSetup& triangle, double weight1, double weight2, int x,
                   int y) const;
  void WriteColor(int x, int y, const Color& color) const;

  Target target_;
  bool depthTest_ = false;
  bool depthWrite_ = false;
  DepthCompare compare_ = nullptr;
  StageCascade stages_;
  int varyingCount_ = 0;  // diffuse plus the running stages' coordinates
};

}  // namespace d3d9::pipeline
