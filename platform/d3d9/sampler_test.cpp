// Sampling against the texel-centre rule: which texels a point or bilinear
// lookup reads under wrap and clamp, the formats as the sampler reads them, and
// the float filter against a slow double-precision reference.
#include "d3d9/sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

// A 4 x 2 X8R8G8B8 texture whose texels all differ in every channel, with a
// padded pitch.
class Texture4x2 {
 public:
  static constexpr int kWidth = 4, kHeight = 2, kPitch = 24;
  Texture4x2() : bytes_(kPitch * kHeight, 0xEE) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t word = Word(x, y);
        std::memcpy(&bytes_[y * kPitch + 4 * x], &word, 4);
      }
    }
    level_ = {bytes_.data(), kWidth, kHeight, kPitch, TexelFormat::X8R8G8B8};
  }
  // Red, green and blue tell x and y apart; the X byte must read as 255.
  static std::uint32_t Word(int x, int y) {
    return 0x13000000u | (40u + 50u * x) << 16 | (200u - 90u * y) << 8 | (10u + 30u * x + 100u * y);
  }
  static std::array<double, 4> Channels(int x, int y) {
    const std::uint32_t w = Word(x, y);
    return {double((w >> 16) & 0xFF), double((w >> 8) & 0xFF), double(w & 0xFF), 255.0};
  }
  const TextureLevel* level() const { return &level_; }

 private:
  std::vector<std::uint8_t> bytes_;
  TextureLevel level_;
};

Sampler SamplerWith(Filter filter, Address address) {
  Sampler s;
  s.magFilter = s.minFilter = filter;
  s.addressU = s.addressV = address;
  return s;
}

Color Round(const std::array<double, 4>& c) {
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::floor(v + 0.5)); };
  return {byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
}

struct Tap {
  int x, y;
  double weight;
};

std::array<double, 4> Blend(const std::vector<Tap>& taps) {
  std::array<double, 4> sum{};
  for (const Tap& tap : taps) {
    const auto c = Texture4x2::Channels(tap.x, tap.y);
    for (int i = 0; i < 4; ++i) sum[i] += tap.weight * c[i];
  }
  return sum;
}

TEST(Sampler, ReadsTheTexelsTheCentreRuleNames) {
  // Texel centres: u = (i + 0.5) / 4, v = (j + 0.5) / 2.
  struct Case {
    float u, v;
    Filter filter;
    Address address;
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      {0.3f, 0.7f, Filter::Point, Address::Wrap, {{1, 1, 1}}},
      {0.0f, 0.0f, Filter::Point, Address::Wrap, {{0, 0, 1}}},
      {0.99f, 0.99f, Filter::Point, Address::Clamp, {{3, 1, 1}}},
      {1.3f, -0.2f, Filter::Point, Address::Wrap, {{1, 1, 1}}},
      {1.3f, -0.2f, Filter::Point, Address::Clamp, {{3, 0, 1}}},
      // On a texel centre bilinear reads that texel alone.
      {0.375f, 0.25f, Filter::Linear, Address::Wrap, {{1, 0, 1}}},
      // Halfway between centres 1 and 2, a quarter of the way from row 0 to 1.
      {0.5f,
       0.375f,
       Filter::Linear,
       Address::Clamp,
       {{1, 0, 0.375}, {2, 0, 0.375}, {1, 1, 0.125}, {2, 1, 0.125}}},
      // At u = 0 the lookup straddles the left edge: wrap blends texel 3 in,
      // clamp reads texel 0 twice.
      {0.0f, 0.25f, Filter::Linear, Address::Wrap, {{3, 0, 0.5}, {0, 0, 0.5}}},
      {0.0f, 0.25f, Filter::Linear, Address::Clamp, {{0, 0, 1}}},
      // Near the bottom-right corner: wrap reaches across to row 0 and column 0.
      {0.9375f,
       0.875f,
       Filter::Linear,
       Address::Wrap,
       {{3, 1, 0.75 * 0.75}, {0, 1, 0.25 * 0.75}, {3, 0, 0.75 * 0.25}, {0, 0, 0.25 * 0.25}}},
      {0.9375f, 0.875f, Filter::Linear, Address::Clamp, {{3, 1, 1}}},
      // Far outside: wrap takes the fraction, clamp the edge texels.
      {-2.875f, 7.25f, Filter::Linear, Address::Wrap, {{0, 0, 1}}},
      {-2.875f, 7.25f, Filter::Linear, Address::Clamp, {{0, 1, 1}}},
  };
  const Texture4x2 texture;
  for (const Case& c : cases) {
    const TextureSampler sampler(texture.level(), SamplerWith(c.filter, c.address));
    EXPECT_EQ(sampler.SampleColor(c.u, c.v), Round(Blend(c.taps)))
        << "u " << c.u << " v " << c.v << " filter " << int(c.filter) << " address "
        << int(c.address);
  }
}

TEST(Sampler, BilinearMatchesDoublePrecisionReference) {
  const Texture4x2 texture;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
  for (Address address : {Address::Wrap, Address::Clamp}) {
    const TextureSampler sampler(texture.level(), SamplerWith(Filter::Linear, address));
    for (int i = 0; i < 20000; ++i) {
      const float u = coordinate(random), v = coordinate(random);
      const Texel got = sampler.Sample(u, v);
      const auto want = testing::ReferenceBilinear(Texture4x2::Channels, Texture4x2::kWidth,
                                                   Texture4x2::kHeight, u, v, address);
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[c], want[c], 1e-3) << u << ", " << v;
      // The 8-bit result is the nearest value, but for a hair's width at halves.
      const Color color = sampler.SampleColor(u, v);
      const std::uint8_t channels[4] = {color.r, color.g, color.b, color.a};
      for (int c = 0; c < 4; ++c) ASSERT_LE(std::abs(channels[c] - want[c]), 0.5 + 1e-3);
    }
  }
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(Sampler, FormatsReadAsThePlatformReadsThem) {
  struct Case {
    TexelFormat format;
    std::vector<std::uint8_t> texel;  // memory bytes of one texel
    Texel expected;
  };
  const Case cases[] = {
      {TexelFormat::X8R8G8B8, Bytes({0x30, 0x20, 0x10, 0x00}), {0x10, 0x20, 0x30, 255}},
      {TexelFormat::A8R8G8B8, Bytes({0x30, 0x20, 0x10, 0x7F}), {0x10, 0x20, 0x30, 0x7F}},
      // 0x7C1F = X, red 11111, green 00000, blue 11111; 0x0421: 00001 each.
      {TexelFormat::X1R5G5B5, Bytes({0x1F, 0x7C}), {255, 0, 255, 255}},
      {TexelFormat::X1R5G5B5, Bytes({0x21, 0x04}), {8, 8, 8, 255}},
      // R5G6B5 0x8410: red 10000 -> 132, green 100000 -> 130, blue 10000 -> 132.
      {TexelFormat::R5G6B5, Bytes({0x10, 0x84}), {132, 130, 132, 255}},
      {TexelFormat::L8, Bytes({0x5A}), {0x5A, 0x5A, 0x5A, 255}},
      // U first; -128 clamps to -1 like -127.
      {TexelFormat::V8U8, Bytes({127, 0x80}), {1.0f, -1.0f, 1, 1}},
      {TexelFormat::V8U8, Bytes({0x81, 64}), {-1.0f, 64 / 127.0f, 1, 1}},
  };
  for (const Case& c : cases) {
    const TextureLevel level = {c.texel.data(), 1, 1, static_cast<int>(c.texel.size()), c.format};
    const TextureSampler sampler(&level, SamplerWith(Filter::Point, Address::Wrap));
    const Texel got = sampler.Sample(0.5f, 0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << int(c.format) << " " << i;
  }
}

TEST(Sampler, NoTextureSamplesOpaqueBlack) {
  const TextureSampler sampler(nullptr, Sampler{});
  EXPECT_EQ(sampler.SampleColor(0.3f, 0.6f), (Color{0, 0, 0, 255}));
}

TEST(Sampler, NonFiniteCoordinatesStayInsideTheTexture) {
  const Texture4x2 texture;
  const float inf = INFINITY;
  for (Address address : {Address::Wrap, Address::Clamp}) {
    for (Filter filter : {Filter::Point, Filter::Linear}) {
      const TextureSampler sampler(texture.level(), SamplerWith(filter, address));
      for (float u : {NAN, inf, -inf, 3e30f, -3e30f}) {
        const Texel t = sampler.Sample(u, u);
        EXPECT_GE(t[0], 40);
        EXPECT_LE(t[0], 190);
      }
    }
  }
}

}  // namespace
}  // namespace d3d9::pipeline
