/*
 * Turns a covered pixel's edge values into depth and colour writes. Shade derives screen-space
 * weights and lets the depth test reject the pixel before any attribute is interpolated. Surviving
 * pixels get perspective-corrected attributes, run through the stage cascade and end in
 * WriteColor. The target, depth flags and cascade are set up once at construction and reused for
 * each pixel.
 */
#include "d3d9/pixel_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9::pipeline {
namespace {

std::uint8_t ToByte(double value) {
  if (!(value > 0)) return 0;  // NaN included
  // Halves round up, so 127.5 gives 128. The cap must come before the cast, since converting a
  // double too large for a byte is undefined.
  return static_cast<std::uint8_t>(std::min(std::floor(value + 0.5), 255.0));
}

}  // namespace

// varyingCount_ reads stages_, which the class declares earlier and which is therefore already
// built.
PixelPipeline::PixelPipeline(const DrawCall& call)
    : target_(call.target),
      depthTest_(call.zEnable && call.target.depth),
      depthWrite_(call.zEnable && call.zWriteEnable && call.target.depth),
      compare_(DepthCompareFor(call.zFunc)),
      stages_(call.stages),
      varyingCount_(StageVarying(stages_.ActiveCount())) {}

bool PixelPipeline::PassesDepth(const TriangleSetup& triangle, double weight1, double weight2,
                                int x, int y) const {
  const double z = triangle.z.At(weight1, weight2);  // linear in screen space
  const std::uint16_t incoming = QuantiseDepth(z);
  auto* row =
      reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(target_.depth) +
                                       static_cast<std::ptrdiff_t>(y) * target_.depthPitchBytes);
  if (!compare_(incoming, row[x])) return false;
  if (depthWrite_) row[x] = incoming;
  return true;
}

// Memory order B, G, R, A: the little-endian word 0xAARRGGBB. The alpha the
// stages produced goes into the X byte.
void PixelPipeline::WriteColor(int x, int y, const Color& color) const {
  std::uint8_t* at =
      target_.color + static_cast<std::ptrdiff_t>(y) * target_.colorPitchBytes + 4 * x;
  const std::uint8_t bgra[4] = {color.b, color.g, color.r, color.a};
  std::memcpy(at, bgra, sizeof bgra);
}

void PixelPipeline::Shade(const TriangleSetup& triangle, int x, int y,
                          const EdgeValues& edges) const {
  // Screen-space weights of vertices 1 and 2 at the pixel centre.
  const double weight1 = static_cast<double>(edges[1] - triangle.edges[1].bias) / triangle.area;
  const double weight2 = static_cast<double>(edges[2] - triangle.edges[2].bias) / triangle.area;
  if (depthTest_ && !PassesDepth(triangle, weight1, weight2, x, y)) return;
  // attribute/w and 1/w are linear in screen space.
  const double rhw = triangle.rhw.At(weight1, weight2);
  // Entries from varyingCount_ onwards stay uninitialised, so nothing below may read coordinates
  // of an inactive stage.
  std::array<float, kVaryingCount> varyings;
  for (int k = 0; k < varyingCount_; ++k) {
    // Halfway between 0 at rhw 1 and 255 at rhw 0.125 this gives 15.9375 / 0.5625, about 28.3,
    // where plain interpolation would give 127.5.
    varyings[k] = static_cast<float>(triangle.varyingsOverW[k].At(weight1, weight2) / rhw);
  }
  const Color diffuse = {
      ToByte(varyings[kDiffuseVarying + 0]), ToByte(varyings[kDiffuseVarying + 1]),
      ToByte(varyings[kDiffuseVarying + 2]), ToByte(varyings[kDiffuseVarying + 3])};
  StageCoordinates coordinates;
  for (int stage = 0; stage < stages_.ActiveCount(); ++stage) {
    coordinates[stage] = {varyings[StageVarying(stage)], varyings[StageVarying(stage) + 1]};
  }
  WriteColor(x, y, stages_.Run(diffuse, coordinates));
}

}  // namespace d3d9::pipeline
