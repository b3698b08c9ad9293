/*
 * Samples one texture level at normalised coordinates. The constructor picks the texel fetch, the
 * filter and a reduce/index pair for each axis, and later samples go through those pointers. A
 * filter scales the coordinate to texels, replaces non-finite values, reduces it while still a
 * double and only then converts to int, so the conversion cannot overflow. SampleColor and
 * SampleBump convert the same filtered texel to their own units.
 */
#include "d3d9/sampler.h"

#include <algorithm>
#include <cmath>

namespace d3d9::pipeline {
namespace {

// Far from zero the remainder loses its precision; there it reads as 0.
double WrapReduce(double x, int size) {
  // For size 4, -0.25 becomes 3.75. A tiny negative x can round up to size itself, so that value
  // is accepted here and WrapIndex turns it into 0.
  const double r = x - size * std::floor(x / size);
  return r >= 0 && r <= size ? r : 0.0;
}
int WrapIndex(int i, int size) { return ((i % size) + size) % size; }

// Beyond one texel outside the level every index clamps the same.
double ClampReduce(double x, int size) { return std::clamp(x, -2.0, size + 2.0); }
int ClampIndex(int i, int size) { return std::clamp(i, 0, size - 1); }

double Finite(double x) { return std::isfinite(x) ? x : 0.0; }

std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5f), 0.0f, 255.0f));
}

bool Usable(const TextureLevel* level) {
  return level && level->bits && level->width > 0 && level->height > 0;
}

}  // namespace

TextureSampler::TextureSampler() = default;

TextureSampler::TextureSampler(const TextureLevel* level, const Sampler& state) {
  // Leaves the default Absent filter in place, so Fetch is never reached without a level.
  if (!Usable(level)) return;
  level_ = level;
  fetch_ = TexelFetchFor(level->format);
  signed_ = IsSigned(level->format);
  filter_ = state.magFilter == Filter::Linear ? Bilinear : Point;
  u_ = AxisFor(state.addressU, level->width);
  v_ = AxisFor(state.addressV, level->height);
}

TextureSampler::Axis TextureSampler::AxisFor(Address mode, int size) {
  if (mode == Address::Clamp) return {ClampReduce, ClampIndex, size};
  return {WrapReduce, WrapIndex, size};
}

Texel TextureSampler::Absent(const TextureSampler&, double, double) { return {0, 0, 0, 255}; }

Texel TextureSampler::Point(const TextureSampler& s, double u, double v) {
  const double x = s.u_.reduce(Finite(u * s.u_.size), s.u_.size);
  const double y = s.v_.reduce(Finite(v * s.v_.size), s.v_.size);
  const int i = s.u_.index(static_cast<int>(std::floor(x)), s.u_.size);
  const int j = s.v_.index(static_cast<int>(std::floor(y)), s.v_.size);
  return s.Fetch(i, j);
}

Texel TextureSampler::Bilinear(const TextureSampler& s, double u, double v) {
  // With size 4 and u = 0 this is -0.5 before reduction. Wrapping gives 3.5 and blends texels 3
  // and 0 equally; clamping keeps -0.5, and both neighbours, -1 and 0, become texel 0.
  const double x = s.u_.reduce(Finite(u * s.u_.size - 0.5), s.u_.size);
  const double y = s.v_.reduce(Finite(v * s.v_.size - 0.5), s.v_.size);
  const double x0 = std::floor(x), y0 = std::floor(y);
  const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  const int i0 = s.u_.index(static_cast<int>(x0), s.u_.size);
  const int i1 = s.u_.index(static_cast<int>(x0) + 1, s.u_.size);
  const int j0 = s.v_.index(static_cast<int>(y0), s.v_.size);
  const int j1 = s.v_.index(static_cast<int>(y0) + 1, s.v_.size);
  const Texel t00 = s.Fetch(i0, j0), t10 = s.Fetch(i1, j0);
  const Texel t01 = s.Fetch(i0, j1), t11 = s.Fetch(i1, j1);
  const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy);
  const float w01 = (1 - fx) * fy, w11 = fx * fy;
  Texel out;
  for (int c = 0; c < 4; ++c) out[c] = w00 * t00[c] + w10 * t10[c] + w01 * t01[c] + w11 * t11[c];
  return out;
}

Color TextureSampler::SampleColor(float u, float v) const {
  const Texel t = Sample(u, v);
  if (signed_) {
    // Negative components are cut to 0 before scaling, so 0.5 reads as 128 and -0.5 as 0.
    return {ToByte(std::max(t[0], 0.0f) * 255), ToByte(std::max(t[1], 0.0f) * 255), 255, 255};
  }
  return {ToByte(t[0]), ToByte(t[1]), ToByte(t[2]), ToByte(t[3])};
}

std::array<float, 2> TextureSampler::SampleBump(float u, float v) const {
  const Texel t = Sample(u, v);
  if (signed_) return {t[0], t[1]};
  return {t[0] / 255.0f, t[1] / 255.0f};
}

}  // namespace d3d9::pipeline
