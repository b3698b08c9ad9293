// The fast device's pixel stage: the per-pixel work of the common draws written
// out once per combination of depth test, stage chain and address mode, chosen
// at construction, so that nothing per pixel branches on state or calls through a
// pointer. Each row's covered pixels come as one span, shaded in blocks whose
// arithmetic runs in vector lanes. It covers
//   - one stage selecting its texture's colour (the image), and
//   - a bump stage moving the next stage's lookup, which selects its texture's
//     colour (the lens),
// with bilinear filtering of X8R8G8B8 / A8R8G8B8 colour levels, stored or worked
// out from their source, and of V8U8 bump levels (wrap on power-of-two sizes, or clamp), the alpha from the first stage's
// texture or from the diffuse colour, and no depth test or LESSEQUAL. Every
// other draw goes through the reference PixelPipeline. Either way the frame is
// the reference pipeline's, bit for bit.
#pragma once

#include "d3d9/draw_call.h"
#include "d3d9/pixel_pipeline.h"
#include "d3d9/triangle_setup.h"

namespace d3d9::pipeline {

class FastPixels {
 public:
  // Keeps pointers into `call`'s target and textures, which must outlive it.
  explicit FastPixels(const DrawCall& call);

  // Shades every covered pixel of `triangle`.
  void ShadeTriangle(const TriangleSetup& triangle) const;

  // ShadeTriangle in two walks, for draws shaded together (DrawFastTogether); only
  // when Specialised. The first tests and writes the depths and marks the pixels that
  // pass with `stamp`; the second shades the pixels still marked with it.
  void ClaimTriangle(const TriangleSetup& triangle, const Stamps& stamps,
                     std::uint32_t stamp) const;
  void ShadeClaimed(const TriangleSetup& triangle, const Stamps& stamps,
                    std::uint32_t stamp) const;

  // Whether a kernel of its own covers the draw (false: the reference pixels do).
  bool Specialised() const { return kernels_ != nullptr; }
  // The same for `call` before it is drawn. Only these kernels read levels whose
  // texels are worked out from a source; the reference pixels read stored texels.
  static bool Covers(const DrawCall& call) { return ChooseKernels(call) != nullptr; }

  // A triangle's pixels for one draw's state: all of them, their claim, their shading.
  struct Kernels {
    void (*run)(const DrawCall& call, const TriangleSetup& triangle);
    void (*claim)(const DrawCall& call, const TriangleSetup& triangle, const Stamps& stamps,
                  std::uint32_t stamp);
    void (*shadeClaimed)(const DrawCall& call, const TriangleSetup& triangle,
                         const Stamps& stamps, std::uint32_t stamp);
  };

 private:
  static const Kernels* ChooseKernels(const DrawCall& call);

  const DrawCall& call_;
  PixelPipeline reference_;
  const Kernels* kernels_;  // null: the reference pixels
};

}  // namespace d3d9::pipeline
