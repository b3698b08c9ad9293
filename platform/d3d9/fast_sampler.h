// The bilinear lookups of the fast pixel path, written out for one address mode
// and one texel layout each, so that nothing is chosen per pixel.
//
// They give TextureSampler's results bit for bit: the same double and float
// operations in the same order. Only provably equal forms are swapped in:
// x * (1 / size) for x / size and i & (size - 1) for i % size (i >= 0) when the
// size is a power of two, and floor through an integer conversion where the
// argument is small (and never -0, which the coordinates u * size - 0.5 cannot
// give).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "d3d9/color.h"
#include "d3d9/pipeline.h"

namespace d3d9::pipeline {

// std::floor for |x| < 2^31; the comparison subtracts, so the coordinates'
// unpredictable signs cost no branch.
inline double SmallFloor(double x) {
  const double t = static_cast<double>(static_cast<std::int32_t>(x));
  return t - static_cast<double>(t > x);
}

// A texel-space position along one axis: the lower and upper texel and the
// fraction between them.
struct AxisStep {
  int i0, i1;
  float fraction;
};

// Wrap on a power-of-two size.
class WrapAxis {
 public:
  explicit WrapAxis(int size) : size_(size), mask_(size - 1), inverse_(1.0 / size) {}
  static bool Handles(int size) { return std::has_single_bit(static_cast<unsigned>(size)); }
  int Size() const { return size_; }
  AxisStep Locate(double x) const {
    const double q = x * inverse_;  // == x / size_: a power of two
    const double floored = std::abs(q) < 0x1p30 ? SmallFloor(q) : std::floor(q);
    const double reduced = x - size_ * floored;
    const double r = (reduced >= 0) & (reduced <= size_) ? reduced : 0.0;
    const double x0 = SmallFloor(r);  // 0..size_
    const int i = static_cast<int>(x0);
    return {i & mask_, (i + 1) & mask_, static_cast<float>(r - x0)};
  }

 private:
  int size_, mask_;
  double inverse_;
};

class ClampAxis {
 public:
  explicit ClampAxis(int size) : size_(size) {}
  static bool Handles(int) { return true; }
  int Size() const { return size_; }
  AxisStep Locate(double x) const {
    const double r = std::clamp(x, -2.0, size_ + 2.0);
    const double x0 = SmallFloor(r);
    const int i = static_cast<int>(x0);
    return {std::clamp(i, 0, size_ - 1), std::clamp(i + 1, 0, size_ - 1),
            static_cast<float>(r - x0)};
  }

 private:
  int size_;
};

// The four texel positions and weights of a bilinear lookup at (u, v).
struct BilinearFootprint {
  const std::uint8_t *row0, *row1;
  int i0, i1;
  float w00, w10, w01, w11;
};

template <class Axis>
BilinearFootprint Footprint(const TextureLevel& level, const Axis& uAxis, const Axis& vAxis,
                            float u, float v, int bytesPerTexel) {
  auto finite = [](double x) { return std::isfinite(x) ? x : 0.0; };
  const AxisStep s = uAxis.Locate(finite(static_cast<double>(u) * uAxis.Size() - 0.5));
  const AxisStep t = vAxis.Locate(finite(static_cast<double>(v) * vAxis.Size() - 0.5));
  const float fx = s.fraction, fy = t.fraction;
  return {level.bits + static_cast<std::ptrdiff_t>(t.i0) * level.pitchBytes,
          level.bits + static_cast<std::ptrdiff_t>(t.i1) * level.pitchBytes,
          s.i0 * bytesPerTexel,
          s.i1 * bytesPerTexel,
          (1 - fx) * (1 - fy),
          fx * (1 - fy),
          (1 - fx) * fy,
          fx * fy};
}

// A bilinear colour lookup in an X8R8G8B8 or A8R8G8B8 level, as
// TextureSampler::SampleColor gives it.
template <class Axis>
class ColorBilinear {
 public:
  static bool Handles(const TextureLevel* level, const Sampler& state) {
    return level && level->bits && level->width > 0 && level->height > 0 &&
           (level->format == TexelFormat::X8R8G8B8 || level->format == TexelFormat::A8R8G8B8) &&
           state.magFilter == Filter::Linear && Axis::Handles(level->width) &&
           Axis::Handles(level->height);
  }
  explicit ColorBilinear(const TextureLevel& level)
      : level_(level),
        u_(level.width),
        v_(level.height),
        alphaFill_(level.format == TexelFormat::X8R8G8B8 ? 0xFF000000u : 0u) {}

  Color Sample(float u, float v) const {
    const BilinearFootprint f = Footprint(level_, u_, v_, u, v, 4);
    const std::uint32_t t00 = Read(f.row0 + f.i0), t10 = Read(f.row0 + f.i1);
    const std::uint32_t t01 = Read(f.row1 + f.i0), t11 = Read(f.row1 + f.i1);
    auto channel = [&](int shift) {
      auto c = [shift](std::uint32_t word) { return static_cast<float>((word >> shift) & 0xFF); };
      const float value = f.w00 * c(t00) + f.w10 * c(t10) + f.w01 * c(t01) + f.w11 * c(t11);
      // value >= 0 (non-negative weights and texels), so floor is truncation.
      return static_cast<std::uint8_t>(std::min(static_cast<int>(value + 0.5f), 255));
    };
    return {channel(16), channel(8), channel(0), channel(24)};
  }

 private:
  std::uint32_t Read(const std::uint8_t* at) const {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word | alphaFill_;
  }

  const TextureLevel& level_;
  Axis u_, v_;
  std::uint32_t alphaFill_;  // X8R8G8B8 reads alpha 255
};

// A bilinear (du, dv) lookup in a V8U8 level, as TextureSampler::SampleBump gives it.
template <class Axis>
class BumpBilinear {
 public:
  static bool Handles(const TextureLevel* level, const Sampler& state) {
    return level && level->bits && level->width > 0 && level->height > 0 &&
           level->format == TexelFormat::V8U8 && state.magFilter == Filter::Linear &&
           Axis::Handles(level->width) && Axis::Handles(level->height);
  }
  explicit BumpBilinear(const TextureLevel& level)
      : level_(level), u_(level.width), v_(level.height) {}

  std::array<float, 2> Sample(float u, float v) const {
    const BilinearFootprint f = Footprint(level_, u_, v_, u, v, 2);
    auto component = [&](int offset) {
      auto n = [](std::uint8_t byte) {
        return std::max(static_cast<float>(static_cast<std::int8_t>(byte)) / 127.0f, -1.0f);
      };
      return f.w00 * n(f.row0[f.i0 + offset]) + f.w10 * n(f.row0[f.i1 + offset]) +
             f.w01 * n(f.row1[f.i0 + offset]) + f.w11 * n(f.row1[f.i1 + offset]);
    };
    return {component(0), component(1)};
  }

 private:
  const TextureLevel& level_;
  Axis u_, v_;
};

}  // namespace d3d9::pipeline
