#include "d3d9/pixel_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9::pipeline {
namespace {

std::uint8_t ToByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

}  // namespace

PixelPipeline::PixelPipeline(const DrawCall& call)
    : target_(call.target),
      depthTest_(call.zEnable && call.target.depth),
      depthWrite_(call.zEnable && call.zWriteEnable && call.target.depth),
      compare_(DepthCompareFor(call.zFunc)),
      stages_(call.stages),
      varyingCount_(StageVarying(stages_.ActiveCount())) {}

bool PixelPipeline::PassesDepth(const TriangleSetup& triangle, const std::array<double, 3>& weights,
                                int x, int y) const {
  // Z is linear in screen space.
  const double z = weights[0] * triangle.z[0] + weights[1] * triangle.z[1] +
                   weights[2] * triangle.z[2];
  const std::uint16_t incoming = QuantiseDepth(z);
  auto* row = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(target_.depth) +
                                               static_cast<std::ptrdiff_t>(y) *
                                                   target_.depthPitchBytes);
  if (!compare_(incoming, row[x])) return false;
  if (depthWrite_) row[x] = incoming;
  return true;
}

// Memory order B, G, R, A: the little-endian word 0xAARRGGBB. The alpha the
// stages produced goes into the X byte.
void PixelPipeline::WriteColor(int x, int y, const Color& color) const {
  std::uint8_t* at = target_.color + static_cast<std::ptrdiff_t>(y) * target_.colorPitchBytes + 4 * x;
  const std::uint8_t bgra[4] = {color.b, color.g, color.r, color.a};
  std::memcpy(at, bgra, sizeof bgra);
}

void PixelPipeline::Shade(const TriangleSetup& triangle, int x, int y,
                          const EdgeValues& edges) const {
  std::array<double, 3> weights;  // screen-space barycentric weights
  for (int i = 0; i < 3; ++i) {
    weights[i] = static_cast<double>(edges[i] - triangle.edges[i].bias) / triangle.area;
  }
  if (depthTest_ && !PassesDepth(triangle, weights, x, y)) return;
  // attribute/w and 1/w are linear in screen space.
  const double rhw = weights[0] * triangle.rhw[0] + weights[1] * triangle.rhw[1] +
                     weights[2] * triangle.rhw[2];
  std::array<float, kVaryingCount> varyings;
  for (int k = 0; k < varyingCount_; ++k) {
    varyings[k] = static_cast<float>((weights[0] * triangle.varyingsOverW[0][k] +
                                      weights[1] * triangle.varyingsOverW[1][k] +
                                      weights[2] * triangle.varyingsOverW[2][k]) /
                                     rhw);
  }
  const Color diffuse = {ToByte(varyings[kDiffuseVarying + 0]), ToByte(varyings[kDiffuseVarying + 1]),
                         ToByte(varyings[kDiffuseVarying + 2]), ToByte(varyings[kDiffuseVarying + 3])};
  StageCoordinates coordinates;
  for (int stage = 0; stage < stages_.ActiveCount(); ++stage) {
    coordinates[stage] = {varyings[StageVarying(stage)], varyings[StageVarying(stage) + 1]};
  }
  WriteColor(x, y, stages_.Run(diffuse, coordinates));
}

}  // namespace d3d9::pipeline
