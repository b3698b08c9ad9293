// Texture sampling of one stage: addressing (wrap, clamp) and filtering (point,
// bilinear) of the top level. The variant is chosen once, at construction.
//
// Texel i of a level W wide is centred at u = (i + 0.5) / W. Point sampling reads
// texel floor(u*W); bilinear sampling works at u*W - 0.5 and blends texels floor
// and floor + 1 by the fraction. Weights and blends are in float; a colour is
// rounded to 8 bits only at the end. This device has no screen derivatives and
// treats every lookup as magnification: magFilter decides (minFilter is unused).
#pragma once

#include <array>

#include "d3d9/color.h"
#include "d3d9/draw_call.h"
#include "d3d9/texel_fetch.h"

namespace d3d9::pipeline {

class TextureSampler {
 public:
  // No texture: every sample is (0, 0, 0, 1).
  TextureSampler();
  // `level` (may be null) must outlive the sampler.
  TextureSampler(const TextureLevel* level, const Sampler& state);

  // The filtered texel in its format's units (see Texel).
  Texel Sample(float u, float v) const { return filter_(*this, u, v); }

  // As a colour. Signed formats read (max(du, 0), max(dv, 0), 1, 1).
  Color SampleColor(float u, float v) const;

  // As a bump pair: V8U8 reads (du, dv); colour formats read (red, green) / 255.
  std::array<float, 2> SampleBump(float u, float v) const;

 private:
  using FilterFunction = Texel (*)(const TextureSampler&, double u, double v);
  // Brings a texel-space coordinate near 0..size: the range the index function
  // maps without loss, safe to convert to int.
  using ReduceFunction = double (*)(double x, int size);
  using IndexFunction = int (*)(int i, int size);
  struct Axis {
    ReduceFunction reduce;
    IndexFunction index;
    int size;
  };

  static Texel Absent(const TextureSampler&, double u, double v);
  static Texel Point(const TextureSampler& s, double u, double v);
  static Texel Bilinear(const TextureSampler& s, double u, double v);
  static Axis AxisFor(Address mode, int size);

  Texel Fetch(int x, int y) const { return fetch_(*level_, x, y); }

  const TextureLevel* level_ = nullptr;
  TexelFetch fetch_ = nullptr;
  FilterFunction filter_ = Absent;
  Axis u_{}, v_{};
  bool signed_ = false;
};

}  // namespace d3d9::pipeline
