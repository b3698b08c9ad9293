// Small render targets and vertex records for the pipeline's tests.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d9/pipeline.h"
#include "d3d9/vertex_format.h"

namespace d3d9::pipeline::testing {

inline constexpr std::uint32_t kClearColor = 0xFF000000;

// An X8R8G8B8 colour buffer with a D16 depth buffer, cleared to black and depth 1.
class TestTarget {
 public:
  TestTarget(int width, int height)
      : width_(width),
        height_(height),
        color_(std::size_t(width) * height, kClearColor),
        depth_(std::size_t(width) * height, 65535) {}

  Target Bind() {
    return {reinterpret_cast<std::uint8_t*>(color_.data()),
            width_ * 4,
            depth_.data(),
            width_ * 2,
            width_,
            height_};
  }
  // 0xAARRGGBB, as the little-endian word reads.
  std::uint32_t Pixel(int x, int y) const { return color_[std::size_t(y) * width_ + x]; }
  std::uint16_t Depth(int x, int y) const { return depth_[std::size_t(y) * width_ + x]; }
  bool Drawn(int x, int y) const { return Pixel(x, y) != kClearColor; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> color_;
  std::vector<std::uint16_t> depth_;
};

// Pretransformed vertex with a diffuse colour and one coordinate pair (FVF 0x144).
struct ScreenVertex144 {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
inline constexpr std::uint32_t kScreenFvf = 0x144;

// World-space vertex with two coordinate pairs (FVF 0x202).
struct WorldVertex202 {
  float x, y, z;
  float u1, v1, u2, v2;
};
inline constexpr std::uint32_t kWorldFvf = 0x202;

// A call over `vertices` into `target` with a viewport covering it and the stages
// at their disabled defaults, so stage 0 shows the diffuse colour.
template <class Vertex>
DrawCall MakeCall(const std::vector<Vertex>& vertices, std::uint32_t fvf, Primitive primitive,
                  Target target) {
  DrawCall call;
  call.primitive = primitive;
  call.vertices = reinterpret_cast<const std::uint8_t*>(vertices.data());
  call.vertexCount = static_cast<std::uint32_t>(vertices.size());
  call.stride = sizeof(Vertex);
  call.layout = LayoutOf(fvf);
  const std::uint32_t n = call.vertexCount;
  call.primitiveCount = primitive == Primitive::TriangleList ? n / 3 : (n >= 3 ? n - 2 : 0);
  call.viewport = {0, 0, target.width, target.height, 0, 1};
  call.target = target;
  return call;
}

// The bilinear rule in double precision, written apart from the sampler:
// `texel(x, y)` gives a texel's four channels.
template <class TexelAt>
std::array<double, 4> ReferenceBilinear(const TexelAt& texel, int width, int height, double u,
                                        double v, Address address) {
  auto index = [address](double i, int size) {
    const long long k = static_cast<long long>(i);
    if (address == Address::Clamp) return static_cast<int>(std::clamp<long long>(k, 0, size - 1));
    return static_cast<int>(((k % size) + size) % size);
  };
  const double x = u * width - 0.5, y = v * height - 0.5;
  const double x0 = std::floor(x), y0 = std::floor(y), fx = x - x0, fy = y - y0;
  const double weights[2][2] = {{(1 - fx) * (1 - fy), fx * (1 - fy)}, {(1 - fx) * fy, fx * fy}};
  std::array<double, 4> sum{};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const std::array<double, 4> t = texel(index(x0 + i, width), index(y0 + j, height));
      for (int c = 0; c < 4; ++c) sum[c] += weights[j][i] * t[c];
    }
  }
  return sum;
}

}  // namespace d3d9::pipeline::testing
