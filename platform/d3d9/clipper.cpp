#include "d3d9/clipper.h"

namespace d3d9::pipeline {
namespace {

// The band used for clipping sits a little inside the accepted range, so that
// rounding in the clipped vertices cannot push them past it.
constexpr double kClipBandPixels = kGuardBandPixels - 256.0;

float Distance(const std::array<float, 4>& plane, const ShadedVertex& v) {
  return plane[0] * v.position[0] + plane[1] * v.position[1] + plane[2] * v.position[2] +
         plane[3] * v.position[3];
}

ShadedVertex Lerp(const ShadedVertex& a, const ShadedVertex& b, float t) {
  ShadedVertex out;
  for (int i = 0; i < 4; ++i) out.position[i] = a.position[i] + t * (b.position[i] - a.position[i]);
  for (int i = 0; i < kVaryingCount; ++i) {
    out.varyings[i] = a.varyings[i] + t * (b.varyings[i] - a.varyings[i]);
  }
  return out;
}

// One Sutherland-Hodgman pass; attributes are linear in clip space.
ClippedPolygon ClipAgainst(const ClippedPolygon& in, const std::array<float, 4>& plane) {
  ClippedPolygon out;
  for (int i = 0; i < in.count; ++i) {
    const ShadedVertex& from = in.vertices[i];
    const ShadedVertex& to = in.vertices[(i + 1) % in.count];
    const float dFrom = Distance(plane, from);
    const float dTo = Distance(plane, to);
    if (dFrom >= 0) out.vertices[out.count++] = from;
    if ((dFrom >= 0) != (dTo >= 0))
      out.vertices[out.count++] = Lerp(from, to, dFrom / (dFrom - dTo));
  }
  return out;
}

// True when all three vertices lie outside one side of the view volume.
bool OutsideViewVolume(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c) {
  auto outcode = [](const ShadedVertex& v) {
    const float x = v.position[0], y = v.position[1], z = v.position[2], w = v.position[3];
    return (x < -w) << 0 | (x > w) << 1 | (y < -w) << 2 | (y > w) << 3 | (z < 0) << 4 |
           (z > w) << 5;
  };
  return (outcode(a) & outcode(b) & outcode(c)) != 0;
}

}  // namespace

// Screen X = cx + hw * x/w must stay within +-band: band*w -+ (hw*x + cx*w) >= 0;
// likewise Y = cy - hh * y/w.
Clipper::Clipper(const Viewport& viewport) {
  const double hw = viewport.width / 2.0, hh = viewport.height / 2.0;
  const double cx = viewport.x + hw, cy = viewport.y + hh;
  const double band = kClipBandPixels;
  planes_[0] = {0, 0, 1, 0};
  planes_[1] = {0, 0, -1, 1};
  planes_[2] = {static_cast<float>(-hw), 0, 0, static_cast<float>(band - cx)};
  planes_[3] = {static_cast<float>(hw), 0, 0, static_cast<float>(band + cx)};
  planes_[4] = {0, static_cast<float>(hh), 0, static_cast<float>(band - cy)};
  planes_[5] = {0, static_cast<float>(-hh), 0, static_cast<float>(band + cy)};
}

ClippedPolygon Clipper::Clip(const ShadedVertex& a, const ShadedVertex& b,
                             const ShadedVertex& c) const {
  ClippedPolygon polygon;
  if (OutsideViewVolume(a, b, c)) return polygon;
  polygon.vertices[0] = a;
  polygon.vertices[1] = b;
  polygon.vertices[2] = c;
  polygon.count = 3;
  for (const auto& plane : planes_) {
    const bool needed = Distance(plane, a) < 0 || Distance(plane, b) < 0 || Distance(plane, c) < 0;
    if (needed) polygon = ClipAgainst(polygon, plane);
    if (polygon.count < 3) return ClippedPolygon{};
  }
  for (int i = 0; i < polygon.count; ++i) {
    // Only a polygon through the eye point itself can keep w <= 0 here.
    if (!(polygon.vertices[i].position[3] > 0)) return ClippedPolygon{};
  }
  return polygon;
}

}  // namespace d3d9::pipeline
