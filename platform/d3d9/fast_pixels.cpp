#include "d3d9/fast_pixels.h"

#include <d3d9.h>

#include <cstring>
#include <type_traits>

#include "d3d9/fast_sampler.h"
#include "d3d9/rasteriser.h"
#include "d3d9/vertex_processing.h"

namespace d3d9::pipeline {
namespace {

using Kernel = void (*)(const DrawCall& call, const TriangleSetup& triangle);

// attribute/w over 1/w at the pixel, as the reference rounds it.
float Varying(const TriangleSetup& triangle, int k, double weight1, double weight2, double rhw) {
  return static_cast<float>(triangle.varyingsOverW[k].At(weight1, weight2) / rhw);
}

// The reference's byte of a diffuse channel, round(value) clamped to 0..255.
std::uint8_t DiffuseByte(float value) {
  const double v = value;
  if (!(v > 0)) return 0;  // NaN included
  const double rounded = v + 0.5;  // > 0.5, so floor is truncation
  return rounded >= 255.0 ? 255 : static_cast<std::uint8_t>(static_cast<int>(rounded));
}

struct NoDepth {
  explicit NoDepth(const Target&) {}
  bool Test(const TriangleSetup&, double, double, int, int) const { return true; }
};

// D3DCMP_LESSEQUAL, writing the new depth when kWrite.
template <bool kWrite>
class LessEqualDepth {
 public:
  explicit LessEqualDepth(const Target& target)
      : depth_(reinterpret_cast<std::uint8_t*>(target.depth)), pitch_(target.depthPitchBytes) {}
  bool Test(const TriangleSetup& triangle, double weight1, double weight2, int x, int y) const {
    const std::uint16_t incoming = Quantise(triangle.z.At(weight1, weight2));
    auto* at = reinterpret_cast<std::uint16_t*>(depth_ + static_cast<std::ptrdiff_t>(y) * pitch_) + x;
    if (!(incoming <= *at)) return false;
    if constexpr (kWrite) *at = incoming;
    return true;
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

// Stage 0 selects its texture's colour; the alpha is the texture's or the
// diffuse one.
template <class Axis, bool kTextureAlpha>
class Textured {
 public:
  explicit Textured(const DrawCall& call) : image_(*call.stages[0].texture) {}
  Color Shade(const TriangleSetup& triangle, double weight1, double weight2) const {
    const double rhw = triangle.rhw.At(weight1, weight2);
    const float u = Varying(triangle, StageVarying(0), weight1, weight2, rhw);
    const float v = Varying(triangle, StageVarying(0) + 1, weight1, weight2, rhw);
    Color color = image_.Sample(u, v);
    if constexpr (!kTextureAlpha) {
      color.a = DiffuseByte(Varying(triangle, kDiffuseVarying + 3, weight1, weight2, rhw));
    }
    return color;
  }

 private:
  ColorBilinear<Axis> image_;
};

// Stage 0's (du, dv) moves stage 1's coordinates by the bump matrix; stage 1
// selects its texture's colour; the alpha is the diffuse one.
template <class BumpAxis, class ImageAxis>
class Bumped {
 public:
  explicit Bumped(const DrawCall& call)
      : bump_(*call.stages[0].texture),
        image_(*call.stages[1].texture),
        m00_(call.stages[0].bumpEnvMat[0][0]),
        m01_(call.stages[0].bumpEnvMat[0][1]),
        m10_(call.stages[0].bumpEnvMat[1][0]),
        m11_(call.stages[0].bumpEnvMat[1][1]) {}
  Color Shade(const TriangleSetup& triangle, double weight1, double weight2) const {
    const double rhw = triangle.rhw.At(weight1, weight2);
    const float u0 = Varying(triangle, StageVarying(0), weight1, weight2, rhw);
    const float v0 = Varying(triangle, StageVarying(0) + 1, weight1, weight2, rhw);
    float u1 = Varying(triangle, StageVarying(1), weight1, weight2, rhw);
    float v1 = Varying(triangle, StageVarying(1) + 1, weight1, weight2, rhw);
    const auto [du, dv] = bump_.Sample(u0, v0);
    u1 += m00_ * du + m10_ * dv;
    v1 += m01_ * du + m11_ * dv;
    Color color = image_.Sample(u1, v1);
    color.a = DiffuseByte(Varying(triangle, kDiffuseVarying + 3, weight1, weight2, rhw));
    return color;
  }

 private:
  BumpBilinear<BumpAxis> bump_;
  ColorBilinear<ImageAxis> image_;
  float m00_, m01_, m10_, m11_;
};

template <class Depth, class Program>
void Run(const DrawCall& call, const TriangleSetup& triangle) {
  const Depth depth(call.target);
  const Program program(call);
  std::uint8_t* const color = call.target.color;
  const int pitch = call.target.colorPitchBytes;
  Rasterise(triangle, [&](int x, int y, const EdgeValues& edges) {
    // Screen-space weights of vertices 1 and 2 at the pixel centre.
    const double weight1 = static_cast<double>(edges[1] - triangle.edges[1].bias) / triangle.area;
    const double weight2 = static_cast<double>(edges[2] - triangle.edges[2].bias) / triangle.area;
    if (!depth.Test(triangle, weight1, weight2, x, y)) return;
    const Color c = program.Shade(triangle, weight1, weight2);
    const std::uint8_t bgra[4] = {c.b, c.g, c.r, c.a};
    std::memcpy(color + static_cast<std::ptrdiff_t>(y) * pitch + 4 * x, bgra, sizeof bgra);
  });
}

template <class Program>
Kernel WithDepth(const DrawCall& call) {
  if (!call.zEnable || !call.target.depth) return &Run<NoDepth, Program>;
  if (call.zFunc != D3DCMP_LESSEQUAL) return nullptr;
  return call.zWriteEnable ? &Run<LessEqualDepth<true>, Program>
                           : &Run<LessEqualDepth<false>, Program>;
}

// `make` with the axis type of the stage's address mode, when its lookup handles
// the stage's level; null otherwise.
template <template <class> class Lookup, class Make>
Kernel WithAxis(const Stage& stage, Make&& make) {
  const Sampler& state = stage.sampler;
  if (state.addressU != state.addressV) return nullptr;
  if (state.addressU == Address::Clamp) {
    return Lookup<ClampAxis>::Handles(stage.texture, state)
               ? make(std::type_identity<ClampAxis>{})
               : nullptr;
  }
  return Lookup<WrapAxis>::Handles(stage.texture, state) ? make(std::type_identity<WrapAxis>{})
                                                         : nullptr;
}

bool IsTexture(std::uint32_t argument) { return (argument & 0xF) == D3DTA_TEXTURE; }

enum class StageAlpha { Unsupported, Texture, Passed };

// For a stage selecting its texture's colour (SELECTARG1): where its alpha comes
// from, the texture or the one passed on (the diffuse alpha after stage 0 or a
// bump stage). Unsupported for any other stage.
StageAlpha SelectsTextureColor(const Stage& stage) {
  if (stage.colorOp != D3DTOP_SELECTARG1 || !IsTexture(stage.colorArg1)) {
    return StageAlpha::Unsupported;
  }
  const std::uint32_t a = stage.alphaOp;
  if ((a == D3DTOP_SELECTARG1 && IsTexture(stage.alphaArg1)) ||
      (a == D3DTOP_SELECTARG2 && IsTexture(stage.alphaArg2))) {
    return StageAlpha::Texture;
  }
  return a == D3DTOP_MODULATE ? StageAlpha::Unsupported : StageAlpha::Passed;
}

// The cascade ends at a stage whose colour operation it does not run.
bool EndsCascade(const Stage& stage) {
  const std::uint32_t op = stage.colorOp;
  return op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 && op != D3DTOP_MODULATE &&
         op != D3DTOP_BUMPENVMAP;
}

}  // namespace

FastPixels::FastPixels(const DrawCall& call)
    : call_(call), reference_(call), kernel_(ChooseKernel(call)) {}

FastPixels::Kernel FastPixels::ChooseKernel(const DrawCall& call) {
  const auto& stages = call.stages;
  const StageAlpha first = SelectsTextureColor(stages[0]);
  if (first != StageAlpha::Unsupported && EndsCascade(stages[1])) {
    return WithAxis<ColorBilinear>(stages[0], [&](auto image) {
      using Axis = typename decltype(image)::type;
      return first == StageAlpha::Texture ? WithDepth<Textured<Axis, true>>(call)
                                          : WithDepth<Textured<Axis, false>>(call);
    });
  }
  if (stages[0].colorOp == D3DTOP_BUMPENVMAP &&
      SelectsTextureColor(stages[1]) == StageAlpha::Passed && EndsCascade(stages[2])) {
    return WithAxis<BumpBilinear>(stages[0], [&](auto bump) {
      return WithAxis<ColorBilinear>(stages[1], [&](auto image) {
        return WithDepth<
            Bumped<typename decltype(bump)::type, typename decltype(image)::type>>(call);
      });
    });
  }
  return nullptr;
}

void FastPixels::ShadeTriangle(const TriangleSetup& triangle) const {
  if (kernel_) {
    kernel_(call_, triangle);
    return;
  }
  Rasterise(triangle, [&](int x, int y, const EdgeValues& edges) {
    reference_.Shade(triangle, x, y, edges);
  });
}

}  // namespace d3d9::pipeline
