#include "d3d9/fast_pixels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "d3d9/fast_sampler.h"
#include "d3d9/rasteriser.h"
#include "d3d9/vertex_processing.h"

namespace d3d9::pipeline {
namespace {

using Kernels = FastPixels::Kernels;

// A block of a span's pixels: their screen-space weights of vertices 1 and 2,
// and which of them passed the depth test.
struct Block {
  int count = 0;  // pixels of the span in the block; lanes past it are not drawn
  alignas(64) double weight1[kBlock];
  alignas(64) double weight2[kBlock];
  bool drawn[kBlock];
};

// The weights of the block of pixels `first`.. of the span whose edge values at
// its start are `edges`. Edge values and steps have at most 49 and 33 bits, so
// the sums below are exact in double and equal the integer values converted.
void Weigh(const TriangleSetup& triangle, const EdgeValues& edges, int first, Block& block) {
  const double start1 = static_cast<double>(edges[1] - triangle.edges[1].bias);
  const double start2 = static_cast<double>(edges[2] - triangle.edges[2].bias);
  const double step1 = static_cast<double>(triangle.edges[1].stepX);
  const double step2 = static_cast<double>(triangle.edges[2].stepX);
  for (int k = 0; k < kBlock; ++k) {
    const double offset = first + k;
    block.weight1[k] = (start1 + offset * step1) / triangle.area;
    block.weight2[k] = (start2 + offset * step2) / triangle.area;
  }
}

// attribute/w over 1/w for every lane, as the reference rounds it.
void Varying(const TriangleSetup& triangle, int k, const Block& block, const double* rhw,
             float* out) {
  const LinearAttribute& attribute = triangle.varyingsOverW[k];
  for (int lane = 0; lane < kBlock; ++lane) {
    out[lane] = static_cast<float>(attribute.At(block.weight1[lane], block.weight2[lane]) /
                                   rhw[lane]);
  }
}

void Rhw(const TriangleSetup& triangle, const Block& block, double* out) {
  for (int lane = 0; lane < kBlock; ++lane) {
    out[lane] = triangle.rhw.At(block.weight1[lane], block.weight2[lane]);
  }
}

// The reference's byte of a diffuse channel, round(value) clamped to 0..255.
std::uint8_t DiffuseByte(float value) {
  const double v = value;
  if (!(v > 0)) return 0;  // NaN included
  const double rounded = v + 0.5;  // > 0.5, so floor is truncation
  return rounded >= 255.0 ? 255 : static_cast<std::uint8_t>(static_cast<int>(rounded));
}

// An attribute with no slope: its At is the base plus two zeros for any finite weights,
// so the base itself, but for the sign of a zero base.
bool Flat(const LinearAttribute& attribute) {
  return attribute.toward1 == 0 && attribute.toward2 == 0;
}

// Every lane's diffuse alpha byte. An alpha over w and a 1/w both flat give each pixel
// the same quotient (a zero's sign aside, which DiffuseByte drops), worked out once.
void DiffuseAlphas(const TriangleSetup& triangle, const Block& block, const double* rhw,
                   std::uint8_t* out) {
  const LinearAttribute& alpha = triangle.varyingsOverW[kDiffuseVarying + 3];
  if (Flat(alpha) && Flat(triangle.rhw)) {
    std::memset(out, DiffuseByte(static_cast<float>(alpha.base / triangle.rhw.base)), kBlock);
    return;
  }
  alignas(64) float value[kBlock];
  Varying(triangle, kDiffuseVarying + 3, block, rhw, value);
  for (int k = 0; k < kBlock; ++k) out[k] = DiffuseByte(value[k]);
}

struct NoDepth {
  explicit NoDepth(const Target&) {}
  static bool NeedsWeights(const TriangleSetup&) { return false; }
  void Test(const TriangleSetup&, int, int, Block& block) const {
    for (int k = 0; k < kBlock; ++k) block.drawn[k] = k < block.count;
  }
};

// Compare::LessEqual, writing the new depth when kWrite.
template <bool kWrite>
class LessEqualDepth {
 public:
  explicit LessEqualDepth(const Target& target)
      : depth_(reinterpret_cast<std::uint8_t*>(target.depth)), pitch_(target.depthPitchBytes) {}
  // A triangle of one depth (facing the camera) needs none: z.At adds two zeros to the
  // base for any finite weights, and Quantise reads +0 and -0 alike.
  static bool NeedsWeights(const TriangleSetup& triangle) {
    return !Flat(triangle.z);
  }
  // Tests the block's pixels from (x, y) on; the block's weights are read only when
  // NeedsWeights.
  void Test(const TriangleSetup& triangle, int x, int y, Block& block) const {
    auto* at = reinterpret_cast<std::uint16_t*>(depth_ + static_cast<std::ptrdiff_t>(y) * pitch_) + x;
    const bool flat = !NeedsWeights(triangle);
    const std::uint16_t flatDepth = Quantise(triangle.z.base);
    // Without a branch per pixel, so that the compiler can take several at once.
    for (int k = 0; k < block.count; ++k) {
      const std::uint16_t incoming =
          flat ? flatDepth : Quantise(triangle.z.At(block.weight1[k], block.weight2[k]));
      const bool passes = incoming <= at[k];
      if constexpr (kWrite) at[k] = passes ? incoming : at[k];
      block.drawn[k] = passes;
    }
    for (int k = block.count; k < kBlock; ++k) block.drawn[k] = false;
  }

 private:
  // QuantiseDepth: z * 65535 + 0.5 lies in 0.5..65535.5 there, so floor is truncation.
  static std::uint16_t Quantise(double z) {
    if (!(z > 0)) return 0;
    if (z >= 1) return 65535;
    return static_cast<std::uint16_t>(static_cast<int>(z * 65535.0 + 0.5));
  }
  std::uint8_t* depth_;
  int pitch_;
};

// Writes the drawn lanes' pixel words to the row from the block's first pixel.
void Store(const Block& block, const std::uint32_t* words, std::uint8_t* row) {
  for (int k = 0; k < block.count; ++k) {
    if (block.drawn[k]) std::memcpy(row + 4 * k, &words[k], sizeof words[k]);
  }
}

std::uint32_t WithAlpha(std::uint32_t bgra, std::uint8_t alpha) {
  return (bgra & 0x00FFFFFFu) | std::uint32_t{alpha} << 24;
}

// Stage 0 selects its texture's colour, looked up by `Image`; the alpha is the
// texture's or the diffuse one.
template <class Image, bool kTextureAlpha>
class Textured {
 public:
  explicit Textured(const DrawCall& call) : image_(*call.stages[0].texture) {}
  void Shade(const TriangleSetup& triangle, const Block& block, std::uint32_t* words) {
    alignas(64) double rhw[kBlock];
    alignas(64) float u[kBlock], v[kBlock];
    Rhw(triangle, block, rhw);
    Varying(triangle, StageVarying(0), block, rhw, u);
    Varying(triangle, StageVarying(0) + 1, block, rhw, v);
    image_.Locate(u, v);
    if constexpr (kTextureAlpha) {
      for (int k = 0; k < block.count; ++k) words[k] = image_.Sample(k);
    } else {
      alignas(64) std::uint8_t alpha[kBlock];
      DiffuseAlphas(triangle, block, rhw, alpha);
      for (int k = 0; k < block.count; ++k) words[k] = WithAlpha(image_.Sample(k), alpha[k]);
    }
  }

 private:
  Image image_;
};

// Stage 0's (du, dv) moves stage 1's coordinates by the bump matrix; stage 1
// selects its texture's colour; the alpha is the diffuse one.
template <class Bump, class Image>
class Bumped {
 public:
  explicit Bumped(const DrawCall& call)
      : bump_(*call.stages[0].texture),
        image_(*call.stages[1].texture),
        m00_(call.stages[0].bumpEnvMat[0][0]),
        m01_(call.stages[0].bumpEnvMat[0][1]),
        m10_(call.stages[0].bumpEnvMat[1][0]),
        m11_(call.stages[0].bumpEnvMat[1][1]) {}
  void Shade(const TriangleSetup& triangle, const Block& block, std::uint32_t* words) {
    alignas(64) double rhw[kBlock];
    alignas(64) float u0[kBlock], v0[kBlock], u1[kBlock], v1[kBlock];
    alignas(64) std::uint8_t alpha[kBlock];
    Rhw(triangle, block, rhw);
    Varying(triangle, StageVarying(0), block, rhw, u0);
    Varying(triangle, StageVarying(0) + 1, block, rhw, v0);
    Varying(triangle, StageVarying(1), block, rhw, u1);
    Varying(triangle, StageVarying(1) + 1, block, rhw, v1);
    DiffuseAlphas(triangle, block, rhw, alpha);
    bump_.Locate(u0, v0);
    for (int k = 0; k < kBlock; ++k) {
      const auto [du, dv] = bump_.Sample(k);
      u1[k] += m00_ * du + m10_ * dv;
      v1[k] += m01_ * du + m11_ * dv;
    }
    image_.Locate(u1, v1);
    for (int k = 0; k < block.count; ++k) words[k] = WithAlpha(image_.Sample(k), alpha[k]);
  }

 private:
  Bump bump_;
  Image image_;
  float m00_, m01_, m10_, m11_;
};

template <class Depth, class Program>
void Run(const DrawCall& call, const TriangleSetup& triangle) {
  const Depth depth(call.target);
  Program program(call);
  std::uint8_t* const color = call.target.color;
  const int pitch = call.target.colorPitchBytes;
  RasteriseSpans(triangle, [&](int x, int y, int count, const EdgeValues& edges) {
    std::uint8_t* const row = color + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int first = 0; first < count; first += kBlock) {
      Block block;
      block.count = std::min(kBlock, count - first);
      Weigh(triangle, edges, first, block);
      depth.Test(triangle, x + first, y, block);
      alignas(64) std::uint32_t words[kBlock];
      program.Shade(triangle, block, words);
      Store(block, words, row + 4 * (x + first));
    }
  });
}

// Run's depth test alone: the pixels that pass are marked with `stamp`.
template <class Depth>
void Claim(const DrawCall& call, const TriangleSetup& triangle, const Stamps& stamps,
           std::uint32_t stamp) {
  const Depth depth(call.target);
  const bool weighs = Depth::NeedsWeights(triangle);
  RasteriseSpans(triangle, [&](int x, int y, int count, const EdgeValues& edges) {
    std::uint32_t* const row = stamps.At(x, y);
    for (int first = 0; first < count; first += kBlock) {
      Block block;
      block.count = std::min(kBlock, count - first);
      if (weighs) Weigh(triangle, edges, first, block);
      depth.Test(triangle, x + first, y, block);
      for (int k = 0; k < block.count; ++k) {
        row[first + k] = block.drawn[k] ? stamp : row[first + k];
      }
    }
  });
}

// Run's shading of the pixels marked with `stamp` only; the depths are left alone.
template <class Program>
void ShadeClaimed(const DrawCall& call, const TriangleSetup& triangle, const Stamps& stamps,
                  std::uint32_t stamp) {
  Program program(call);
  std::uint8_t* const color = call.target.color;
  const int pitch = call.target.colorPitchBytes;
  RasteriseSpans(triangle, [&](int x, int y, int count, const EdgeValues& edges) {
    const std::uint32_t* const marks = stamps.At(x, y);
    std::uint8_t* const row = color + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int first = 0; first < count; first += kBlock) {
      Block block;
      block.count = std::min(kBlock, count - first);
      bool any = false;
      for (int k = 0; k < kBlock; ++k) {
        block.drawn[k] = k < block.count && marks[first + k] == stamp;
        any |= block.drawn[k];
      }
      if (!any) continue;
      Weigh(triangle, edges, first, block);
      alignas(64) std::uint32_t words[kBlock];
      program.Shade(triangle, block, words);
      Store(block, words, row + 4 * (x + first));
    }
  });
}

template <class Depth, class Program>
constexpr FastPixels::Kernels kKernels = {&Run<Depth, Program>, &Claim<Depth>,
                                          &ShadeClaimed<Program>};

template <class Program>
const FastPixels::Kernels* WithDepth(const DrawCall& call) {
  if (!call.zEnable || !call.target.depth) return &kKernels<NoDepth, Program>;
  if (call.zFunc != Compare::LessEqual) return nullptr;
  return call.zWriteEnable ? &kKernels<LessEqualDepth<true>, Program>
                           : &kKernels<LessEqualDepth<false>, Program>;
}

// `make` with the lookup type for the stage's address mode, when it handles the
// stage's level; null otherwise.
template <template <class> class Lookup, class Make>
const Kernels* WithLookup(const Stage& stage, Make&& make) {
  const Sampler& state = stage.sampler;
  if (state.addressU != state.addressV) return nullptr;
  if (state.addressU == Address::Clamp) {
    return Lookup<ClampAxis>::Handles(stage.texture, state)
               ? make(std::type_identity<Lookup<ClampAxis>>{})
               : nullptr;
  }
  return Lookup<WrapAxis>::Handles(stage.texture, state)
             ? make(std::type_identity<Lookup<WrapAxis>>{})
             : nullptr;
}

// The same for a colour lookup, from stored texels or worked out from the level's source.
template <class Make>
const Kernels* WithColorLookup(const Stage& stage, Make&& make) {
  if (stage.texture && stage.texture->source) return WithLookup<WorkedOutColorBilinear>(stage, make);
  return WithLookup<StoredColorBilinear>(stage, make);
}

enum class StageAlpha { Unsupported, Texture, Passed };

// For a stage selecting its texture's colour (SelectArg1): where its alpha comes
// from, the texture or the one passed on (the diffuse alpha after stage 0 or a
// bump stage). Unsupported for any other stage.
StageAlpha SelectsTextureColor(const Stage& stage) {
  if (stage.colorOp != StageOp::SelectArg1 || stage.colorArg1 != StageArg::Texture) {
    return StageAlpha::Unsupported;
  }
  const StageOp a = stage.alphaOp;
  if ((a == StageOp::SelectArg1 && stage.alphaArg1 == StageArg::Texture) ||
      (a == StageOp::SelectArg2 && stage.alphaArg2 == StageArg::Texture)) {
    return StageAlpha::Texture;
  }
  return a == StageOp::Modulate ? StageAlpha::Unsupported : StageAlpha::Passed;
}

bool EndsCascade(const Stage& stage) { return stage.colorOp == StageOp::Disable; }

}  // namespace

FastPixels::FastPixels(const DrawCall& call)
    : call_(call), reference_(call), kernels_(ChooseKernels(call)) {}

const FastPixels::Kernels* FastPixels::ChooseKernels(const DrawCall& call) {
  const auto& stages = call.stages;
  const StageAlpha first = SelectsTextureColor(stages[0]);
  if (first != StageAlpha::Unsupported && EndsCascade(stages[1])) {
    return WithColorLookup(stages[0], [&](auto image) {
      using Image = typename decltype(image)::type;
      return first == StageAlpha::Texture ? WithDepth<Textured<Image, true>>(call)
                                          : WithDepth<Textured<Image, false>>(call);
    });
  }
  if (stages[0].colorOp == StageOp::BumpEnvMap &&
      SelectsTextureColor(stages[1]) == StageAlpha::Passed && EndsCascade(stages[2])) {
    return WithLookup<BumpBilinear>(stages[0], [&](auto bump) {
      return WithColorLookup(stages[1], [&](auto image) {
        return WithDepth<
            Bumped<typename decltype(bump)::type, typename decltype(image)::type>>(call);
      });
    });
  }
  return nullptr;
}

void FastPixels::ShadeTriangle(const TriangleSetup& triangle) const {
  if (kernels_) {
    kernels_->run(call_, triangle);
    return;
  }
  Rasterise(triangle, [&](int x, int y, const EdgeValues& edges) {
    reference_.Shade(triangle, x, y, edges);
  });
}

void FastPixels::ClaimTriangle(const TriangleSetup& triangle, const Stamps& stamps,
                               std::uint32_t stamp) const {
  kernels_->claim(call_, triangle, stamps, stamp);
}

void FastPixels::ShadeClaimed(const TriangleSetup& triangle, const Stamps& stamps,
                              std::uint32_t stamp) const {
  kernels_->shadeClaimed(call_, triangle, stamps, stamp);
}

}  // namespace d3d9::pipeline
