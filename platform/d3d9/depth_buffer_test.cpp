// The depth test as draws see it: D16 values stored as round(z * 65535), the
// comparison, and the enable and write switches.
#include "d3d9/depth_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

using testing::ScreenVertex144;
using testing::TestTarget;

std::uint16_t Stored(double z) {
  return static_cast<std::uint16_t>(std::floor(std::clamp(z, 0.0, 1.0) * 65535 + 0.5));
}

// A clockwise quad over pixels 1..4 of both axes at depth z, in one colour.
std::vector<ScreenVertex144> Quad(float z, std::uint32_t color) {
  return {{1, 5, z, 1, color, 0, 0},
          {1, 1, z, 1, color, 0, 0},
          {5, 5, z, 1, color, 0, 0},
          {5, 1, z, 1, color, 0, 0}};
}

struct Draw {
  float z;
  std::uint32_t color;
};

struct DepthState {
  Compare zFunc = Compare::LessEqual;
  bool zEnable = true;
  bool zWrite = true;
};

// The first quad goes in with the default state, the second with `second`.
void DrawQuads(TestTarget& target, const Draw& first, const Draw& second,
               const DepthState& secondState = {}) {
  for (const Draw* d : {&first, &second}) {
    const DepthState state = d == &second ? secondState : DepthState{};
    const auto quad = Quad(d->z, d->color);
    DrawCall call =
        testing::MakeCall(quad, testing::kScreenFvf, Primitive::TriangleStrip, target.Bind());
    call.zFunc = state.zFunc;
    call.zEnable = state.zEnable;
    call.zWriteEnable = state.zWrite;
    pipeline::Draw(call);
  }
}

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

TEST(DepthBuffer, LessEqualHidesFartherAndShowsNearer) {
  struct Case {
    Draw first, second;
    std::uint32_t color;
    double depth;
  };
  const Case cases[] = {
      {{0.25f, kRed}, {0.75f, kBlue}, kRed, 0.25},   // farther after nearer: hidden
      {{0.75f, kRed}, {0.25f, kBlue}, kBlue, 0.25},  // nearer after farther: shows
      {{0.5f, kRed}, {0.5f, kBlue}, kBlue, 0.5},     // equal passes LESSEQUAL
      // 0.99999899, the background's depth, stores 65535: it passes against a
      // cleared buffer and so does a second draw at the same depth.
      {{0.99999899f, kRed}, {0.99999899f, kBlue}, kBlue, 1.0},
  };
  for (const Case& c : cases) {
    TestTarget target(8, 8);
    DrawQuads(target, c.first, c.second);
    EXPECT_EQ(target.Pixel(2, 3), c.color) << c.first.z << " then " << c.second.z;
    EXPECT_EQ(target.Depth(2, 3), Stored(c.depth)) << c.first.z << " then " << c.second.z;
    EXPECT_EQ(target.Depth(0, 0), 65535);  // outside the quads
  }
}

TEST(DepthBuffer, ComparesTheQuantisedValues) {
  // 0.4 and 0.400004 both store 26214: equal for the test, though not as floats.
  ASSERT_EQ(Stored(0.4f), Stored(0.400004f));
  TestTarget target(8, 8);
  DrawQuads(target, {0.4f, kRed}, {0.400004f, kBlue}, {Compare::Equal});
  EXPECT_EQ(target.Pixel(2, 2), kBlue);
}

TEST(DepthBuffer, FunctionsAndSwitches) {
  struct Case {
    DepthState state;  // for the blue quad at 0.25, after the red one at 0.5
    std::uint32_t color;
    double depth;
  };
  const Case cases[] = {
      {{Compare::Less}, kBlue, 0.25},
      {{Compare::Greater}, kRed, 0.5},
      {{Compare::Never}, kRed, 0.5},
      {{Compare::Always}, kBlue, 0.25},
      {{Compare::LessEqual, true, false}, kBlue, 0.5},  // tested, not written
      {{Compare::Never, false, true}, kBlue, 0.5},      // disabled: no test, no write
  };
  for (const Case& c : cases) {
    TestTarget target(8, 8);
    DrawQuads(target, {0.5f, kRed}, {0.25f, kBlue}, c.state);
    const auto& s = c.state;
    const int func = static_cast<int>(s.zFunc);
    EXPECT_EQ(target.Pixel(3, 3), c.color) << func << s.zEnable << s.zWrite;
    EXPECT_EQ(target.Depth(3, 3), Stored(c.depth)) << func << s.zEnable << s.zWrite;
  }
}

TEST(DepthBuffer, OutOfRangeDepthClamps) {
  EXPECT_EQ(QuantiseDepth(-0.5), 0);
  EXPECT_EQ(QuantiseDepth(1.5), 65535);
  EXPECT_EQ(QuantiseDepth(NAN), 0);
  EXPECT_EQ(QuantiseDepth(0.998720), Stored(0.998720));
}

}  // namespace
}  // namespace d3d9::pipeline
