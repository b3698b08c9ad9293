// The bilinear lookups of the fast pixel path, written out for one address mode
// and one texel layout each, so that nothing is chosen per pixel. Coordinates
// come a block of pixels at a time, so the arithmetic before the texel reads runs
// in vector lanes; each lane does exactly the scalar operations.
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
#include <type_traits>

#include "d3d9/draw_call.h"

namespace d3d9::pipeline {

// std::floor for |x| < 2^31; the comparison subtracts, so the coordinates'
// unpredictable signs cost no branch.
inline double SmallFloor(double x) {
  const double t = static_cast<double>(static_cast<std::int32_t>(x));
  return t - static_cast<double>(t > x);
}

// Pixels handled together. Every lane of a block is computed, those past the
// span's end too: their values are never drawn and need not be finite, and
// every lookup still stays inside its level.
inline constexpr int kBlock = 16;

// A texel-space position along one axis: the lower and upper texel and the
// fraction between them.
struct AxisStep {
  int i0, i1;
  float fraction;
};

// A block of positions along one axis.
struct AxisSteps {
  alignas(64) int i0[kBlock];
  alignas(64) int i1[kBlock];
  alignas(64) float fraction[kBlock];

  void Put(int k, const AxisStep& step) {
    i0[k] = step.i0;
    i1[k] = step.i1;
    fraction[k] = step.fraction;
  }
};

// The texel-space position the sampler starts from: u * size - 0.5, or 0 when
// that is not finite (x - x is 0 exactly for finite x).
inline double TexelPosition(float u, int size) {
  const double x = static_cast<double>(u) * size - 0.5;
  return x - x == 0.0 ? x : 0.0;
}

// Two double lanes, and the lanes of their comparisons (all ones where true); the
// positions are worked out two at a time, without a branch on any lane's value.
using Double2 = double __attribute__((vector_size(16)));
using Long2 = std::int64_t __attribute__((vector_size(16)));
using Int2 = std::int32_t __attribute__((vector_size(8)));

inline Double2 TexelPositions(const float* u, int size) {
  const Double2 x = Double2{u[0], u[1]} * static_cast<double>(size) - 0.5;
  return x - x == 0.0 ? x : Double2{};
}

// SmallFloor in each lane.
inline Double2 SmallFloors(Double2 x) {
  const Double2 t = __builtin_convertvector(__builtin_convertvector(x, Int2), Double2);
  return t - (t > x ? Double2{1.0, 1.0} : Double2{});
}

// The texel-space positions of a block's coordinates into `x`, two lanes to each; true
// when every lane lies in 0..`below`, `below` itself not included.
inline bool BlockPositions(const float* u, int size, double below, Double2* x) {
  Long2 inside = ~Long2{};
  for (int k = 0; k < kBlock; k += 2) {
    x[k / 2] = TexelPositions(u + k, size);
    inside &= (x[k / 2] >= 0.0) & (x[k / 2] < below);
  }
  return inside[0] & inside[1];
}

// Stores lanes k and k + 1 of a block's positions: texels x0 and x0 + 1, each
// through `index`, and the fraction r - x0.
template <class Index>
void PutPair(AxisSteps& out, int k, Double2 r, Double2 x0, Index index) {
  for (int lane = 0; lane < 2; ++lane) {
    const int i = static_cast<int>(x0[lane]);
    out.Put(k + lane, {index(i), index(i + 1), static_cast<float>(r[lane] - x0[lane])});
  }
}

// Wrap on a power-of-two size.
class WrapAxis {
 public:
  explicit WrapAxis(int size) : size_(size), mask_(size - 1), inverse_(1.0 / size) {}
  static bool Handles(int size) { return std::has_single_bit(static_cast<unsigned>(size)); }
  int Size() const { return size_; }
  AxisStep Locate(double x) const {
    const double q = x * inverse_;  // == x / size_: a power of two
    const double floored = std::abs(q) < 0x1p30 ? SmallFloor(q) : std::floor(q);
    return Reduce(x, floored);
  }
  // Locate for each lane, as Reduce works it out.
  void LocateBlock(const float* u, AxisSteps& out) const {
    const double size = size_;
    alignas(64) Double2 x[kBlock / 2];
    if (BlockPositions(u, size_, size, x)) {  // no lane wraps: Reduce leaves each as it is
      for (int k = 0; k < kBlock; k += 2) {
        PutPair(out, k, x[k / 2], SmallFloors(x[k / 2]), [this](int i) { return i & mask_; });
      }
      return;
    }
    Long2 large{};
    for (int k = 0; k < kBlock; k += 2) {
      const Double2 q = x[k / 2] * inverse_;
      const Long2 small = (q < 0x1p30) & (q > -0x1p30);
      large |= ~small;
      const Double2 reduced = x[k / 2] - size * SmallFloors(small ? q : Double2{});
      const Double2 r = ((reduced >= 0.0) & (reduced <= size)) ? reduced : Double2{};
      PutPair(out, k, r, SmallFloors(r), [this](int i) { return i & mask_; });
    }
    if (large[0] | large[1]) {  // far out of the texture, where floor needs more than 31 bits
      for (int k = 0; k < kBlock; ++k) out.Put(k, Locate(TexelPosition(u[k], size_)));
    }
  }

 private:
  AxisStep Reduce(double x, double floored) const {
    const double reduced = x - size_ * floored;
    const double r = ((reduced >= 0) & (reduced <= size_)) ? reduced : 0.0;
    const double x0 = SmallFloor(r);  // 0..size_
    const int i = static_cast<int>(x0);
    return {i & mask_, (i + 1) & mask_, static_cast<float>(r - x0)};
  }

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
  // Locate for each lane.
  void LocateBlock(const float* u, AxisSteps& out) const {
    alignas(64) Double2 x[kBlock / 2];
    if (BlockPositions(u, size_, size_ - 1.0, x)) {  // both texels inside: nothing to clamp
      for (int k = 0; k < kBlock; k += 2) {
        PutPair(out, k, x[k / 2], SmallFloors(x[k / 2]), [](int i) { return i; });
      }
      return;
    }
    const Double2 low{-2.0, -2.0}, high = Double2{} + (size_ + 2.0);
    for (int k = 0; k < kBlock; k += 2) {
      const Double2 at = x[k / 2];
      const Double2 r = at < low ? low : (high < at ? high : at);  // std::clamp's order
      PutPair(out, k, r, SmallFloors(r), [this](int i) { return std::clamp(i, 0, size_ - 1); });
    }
  }

 private:
  int size_;
};

// The four texel positions and weights of a bilinear lookup.
struct BilinearFootprint {
  const std::uint8_t *row0, *row1;
  int i0, i1;
  float w00, w10, w01, w11;
};

// Lane k of a block's lookups, positions in bytes for texels of `bytesPerTexel`.
inline BilinearFootprint Footprint(const TextureLevel& level, const AxisSteps& s,
                                   const AxisSteps& t, int k, int bytesPerTexel) {
  const float fx = s.fraction[k], fy = t.fraction[k];
  return {level.bits + static_cast<std::ptrdiff_t>(t.i0[k]) * level.pitchBytes,
          level.bits + static_cast<std::ptrdiff_t>(t.i1[k]) * level.pitchBytes,
          s.i0[k] * bytesPerTexel,
          s.i1[k] * bytesPerTexel,
          (1 - fx) * (1 - fy),
          fx * (1 - fy),
          (1 - fx) * fy,
          fx * fy};
}

// Four float lanes; arithmetic on them is the scalar arithmetic of each lane.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Shorts8 = std::uint16_t __attribute__((vector_size(16)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// The lower or upper eight bytes, each widened to a short by a zero byte above it.
inline Shorts8 LowerWidened(Bytes16 bytes) {
  return reinterpret_cast<Shorts8>(__builtin_shufflevector(bytes, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19,
                                                           4, 20, 5, 21, 6, 22, 7, 23));
}
inline Shorts8 UpperWidened(Bytes16 bytes) {
  return reinterpret_cast<Shorts8>(__builtin_shufflevector(bytes, Bytes16{}, 8, 24, 9, 25, 10, 26, 11,
                                                           27, 12, 28, 13, 29, 14, 30, 15, 31));
}
// The lower or upper four shorts as floats.
inline Float4 LowerAsFloats(Shorts8 shorts) {
  const Shorts8 widened = __builtin_shufflevector(shorts, Shorts8{}, 0, 8, 1, 9, 2, 10, 3, 11);
  return __builtin_convertvector(reinterpret_cast<Int4>(widened), Float4);
}
inline Float4 UpperAsFloats(Shorts8 shorts) {
  const Shorts8 widened = __builtin_shufflevector(shorts, Shorts8{}, 4, 12, 5, 13, 6, 14, 7, 15);
  return __builtin_convertvector(reinterpret_cast<Int4>(widened), Float4);
}

// The texels of a 32-bit level stored in memory, each as its word: bytes B, G, R, A.
class StoredTexels {
 public:
  static bool Has(const TextureLevel& level) { return level.bits != nullptr; }
  explicit StoredTexels(const TextureLevel& level) : bits_(level.bits), pitch_(level.pitchBytes) {}
  std::uint32_t Word(int x, int y) const {
    std::uint32_t word;
    std::memcpy(&word, bits_ + static_cast<std::ptrdiff_t>(y) * pitch_ + x * 4, sizeof word);
    return word;
  }
  void Footprint(int x0, int x1, int y0, int y1, std::uint32_t out[4]) const {
    out[0] = Word(x0, y0);
    out[1] = Word(x1, y0);
    out[2] = Word(x0, y1);
    out[3] = Word(x1, y1);
  }

 private:
  const std::uint8_t* bits_;
  int pitch_;
};

// The texels of a level worked out from its source as they are read.
class WorkedOutTexels {
 public:
  static bool Has(const TextureLevel& level) { return level.source != nullptr; }
  explicit WorkedOutTexels(const TextureLevel& level) : source_(*level.source) {}
  void Prefetch(int x0, int x1, int y0, int y1) const { source_.Prefetch(x0, x1, y0, y1); }
  void Footprint(int x0, int x1, int y0, int y1, std::uint32_t out[4]) const {
    source_.Footprint(x0, x1, y0, y1, out);
  }

 private:
  const TexelSource& source_;
};

// A bilinear colour lookup in an X8R8G8B8 or A8R8G8B8 level, as
// TextureSampler::SampleColor gives it, with the four channels in lanes.
template <class Axis, class Texels>
class ColorBilinear {
 public:
  static bool Handles(const TextureLevel* level, const Sampler& state) {
    return level && Texels::Has(*level) && level->width > 0 && level->height > 0 &&
           (level->format == TexelFormat::X8R8G8B8 || level->format == TexelFormat::A8R8G8B8) &&
           state.magFilter == Filter::Linear && Axis::Handles(level->width) &&
           Axis::Handles(level->height);
  }
  explicit ColorBilinear(const TextureLevel& level)
      : texels_(level),
        u_(level.width),
        v_(level.height),
        alphaFill_(level.format == TexelFormat::X8R8G8B8 ? 0xFF000000u : 0u) {}

  // Finds the texels of a block's coordinates, for Sample. Worked-out texels' memory
  // is asked for at once: their source rows lie far apart in a large kept picture, and
  // each lane's would otherwise be waited for in turn. Stored levels gain nothing
  // measurable from it.
  void Locate(const float* u, const float* v) {
    u_.LocateBlock(u, s_);
    v_.LocateBlock(v, t_);
    if constexpr (std::is_same_v<Texels, WorkedOutTexels>) {
      for (int k = 0; k < kBlock; ++k) texels_.Prefetch(s_.i0[k], s_.i1[k], t_.i0[k], t_.i1[k]);
    }
  }
  // Lane k's colour as a pixel word: bytes B, G, R, A in memory order.
  std::uint32_t Sample(int k) const {
    const float fx = s_.fraction[k], fy = t_.fraction[k];
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy);
    const float w01 = (1 - fx) * fy, w11 = fx * fy;
    std::uint32_t words[4];
    texels_.Footprint(s_.i0[k], s_.i1[k], t_.i0[k], t_.i1[k], words);
    Float4 texel[4];
    Channels(words, texel);
    const Float4 value = w00 * texel[0] + w10 * texel[1] + w01 * texel[2] + w11 * texel[3];
    // value >= 0 (non-negative weights and texels), so truncation is floor.
    const Int4 rounded = __builtin_convertvector(value + 0.5f, Int4);
#if defined(__SSE2__)
    // Saturating packs keep 0..255 and make anything above it 255, the clamp below.
    const auto shorts = __builtin_ia32_packssdw128(rounded, rounded);
    const auto bytes = __builtin_ia32_packuswb128(shorts, shorts);
    return static_cast<std::uint32_t>(reinterpret_cast<Int4>(bytes)[0]);
#else
    const Int4 byte = rounded > 255 ? 255 : rounded;
    return static_cast<std::uint32_t>(byte[0] | byte[1] << 8 | byte[2] << 16 | byte[3] << 24);
#endif
  }

 private:
  // Four texels' bytes B, G, R, A as floats, a texel in each vector; X8R8G8B8 reads
  // alpha 255.
  void Channels(const std::uint32_t words[4], Float4 texel[4]) const {
    Int4 packed;
    std::memcpy(&packed, words, sizeof packed);
    const Bytes16 bytes = reinterpret_cast<Bytes16>(packed | static_cast<std::int32_t>(alphaFill_));
    const Shorts8 lower = LowerWidened(bytes), upper = UpperWidened(bytes);
    texel[0] = LowerAsFloats(lower);
    texel[1] = UpperAsFloats(lower);
    texel[2] = LowerAsFloats(upper);
    texel[3] = UpperAsFloats(upper);
  }

  Texels texels_;
  Axis u_, v_;
  std::uint32_t alphaFill_;
  AxisSteps s_, t_;
};

template <class Axis>
using StoredColorBilinear = ColorBilinear<Axis, StoredTexels>;
template <class Axis>
using WorkedOutColorBilinear = ColorBilinear<Axis, WorkedOutTexels>;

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
      : level_(level), u_(level.width), v_(level.height) {
    // Each byte's signed value as the sampler normalises it.
    for (int byte = 0; byte < 256; ++byte) {
      normalised_[byte] = std::max(
          static_cast<float>(static_cast<std::int8_t>(byte)) / 127.0f, -1.0f);
    }
  }

  // Finds the texels of a block's coordinates, for Sample.
  void Locate(const float* u, const float* v) {
    u_.LocateBlock(u, s_);
    v_.LocateBlock(v, t_);
  }
  // Lane k's (du, dv).
  std::array<float, 2> Sample(int k) const {
    const BilinearFootprint f = Footprint(level_, s_, t_, k, 2);
    auto component = [&](int offset) {
      auto n = [this](std::uint8_t byte) { return normalised_[byte]; };
      return f.w00 * n(f.row0[f.i0 + offset]) + f.w10 * n(f.row0[f.i1 + offset]) +
             f.w01 * n(f.row1[f.i0 + offset]) + f.w11 * n(f.row1[f.i1 + offset]);
    };
    return {component(0), component(1)};
  }

 private:
  const TextureLevel& level_;
  Axis u_, v_;
  float normalised_[256];
  AxisSteps s_, t_;
};

}  // namespace d3d9::pipeline
