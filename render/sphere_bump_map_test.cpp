/*
 * Checks CreateSphereBumpMap by calling it directly on a device made for each test and reading the
 * finished texture back. The fixture puts that device in the renderer's globals, builds happen at
 * 256 x 256, and ReadMap turns the locked texels into signed pairs. Some tests compare those pairs
 * with fixed values or a second computation, others check symmetry, range, rebuilding and failure.
 */
#include <gtest/gtest.h>
#include <platform_testing.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/renderer.h"
#include "tests/program_harness.h"

namespace {

struct Texel {
  int u, v;
  bool operator==(const Texel&) const = default;
};

class SphereBumpMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: the calls below fill the renderer's globals, and CreateSphereBumpMap draws
    // its device from g_pd3dDevice.
    harness::ResetAll();
    HWND window = harness::CreatePlainWindow();
    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(g_pD3D, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ASSERT_EQ(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &g_pd3dDevice),
              D3D_OK);
  }
  void TearDown() override { harness::ResetAll(); }

  // The map as signed (U, V) texels, row 0 first.
  std::vector<Texel> ReadMap(int width, int height) {
    std::vector<Texel> texels;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(g_pBumpTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < height; ++y) {
      // Rows are stepped by Pitch, in bytes, which may exceed 2 * width. Reading through int8_t
      // restores the sign: the stored byte 195 comes back as -61.
      auto* row = static_cast<const std::int8_t*>(locked.pBits) + y * locked.Pitch;
      for (int x = 0; x < width; ++x) texels.push_back({row[2 * x], row[2 * x + 1]});
    }
    g_pBumpTexture->UnlockRect(0);
    return texels;
  }
};

TEST_F(SphereBumpMap, HoldsTheHemispheresSlopesAtKnownTexels) {
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(g_pBumpTexture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_V8U8);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);
  EXPECT_EQ(g_pBumpTexture->GetLevelCount(), 1u);

  std::vector<Texel> map = ReadMap(256, 256);
  struct Case {
    int x, y;
    Texel expected;
  };
  // At (254, 128) the heights are sqrt(508) = 22.54 and, one texel right, sqrt(255) = 15.97;
  // atan(6.57) * 40.74 = 57.8, truncated to 57. At (255, 128) the right neighbour is the texel
  // itself, so u is 0.
  const Case cases[] = {
      {128, 128, {0, 0}},  {0, 0, {0, 0}},      {254, 128, {57, 0}},   {1, 128, {-57, 1}},
      {128, 1, {1, -57}},  {0, 128, {-61, 0}},  {128, 0, {0, -61}},    {255, 128, {0, 1}},
      {128, 255, {1, 0}},  {200, 200, {30, 30}}, {160, 100, {10, -9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map[c.y * 256 + c.x], c.expected) << "texel (" << c.x << ", " << c.y << ")";
  }
}

// The map is compiled so that its arithmetic may be vectorised, with the C library's
// vector arctangent; every texel must still be what plain double precision gives.
// A height one bit off already changes some.
TEST_F(SphereBumpMap, HoldsThePlainArithmeticsSlopeAtEveryTexel) {
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  std::vector<Texel> map = ReadMap(256, 256);
  const float k = 40.7436638f;
  auto height = [](int dx, int dy) {
    const int d = dx * dx + dy * dy;
    // Outside the disc the root's argument would be negative and give NaN, so the height is 0
    // there. Rounding to float before the subtraction is part of the expected result.
    return d > 128 * 128 ? 0.0f : static_cast<float>(std::sqrt(128.0 * 128.0 - d));
  };
  auto slope = [k](float here, float next) {
    return static_cast<int>(static_cast<float>(k * std::atan(double{here} - double{next})));
  };
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int xn = x == 255 ? x : x + 1, yn = y == 255 ? y : y + 1;
      const float h0 = height(x - 128, y - 128);
      const Texel expected{slope(h0, height(xn - 128, y - 128)),
                           slope(h0, height(x - 128, yn - 128))};
      ASSERT_EQ(map[y * 256 + x], expected) << "texel (" << x << ", " << y << ")";
    }
  }
}

// Holds because the centre (128, 128), the radius and the edge clamping are the same for both
// axes.
TEST_F(SphereBumpMap, IsSymmetricUnderSwappingXAndY) {
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  std::vector<Texel> map = ReadMap(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(map[y * 256 + x].u, map[x * 256 + y].v) << "at (" << x << ", " << y << ")";
}

// The steepest step is at the rim: from 0 to sqrt(255) at (0, 128) gives -61.4, truncated to -61.
TEST_F(SphereBumpMap, StaysWithinTheSlopeRange) {
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  for (const Texel& t : ReadMap(256, 256)) {
    ASSERT_LE(std::abs(t.u), 61);
    ASSERT_LE(std::abs(t.v), 61);
  }
}

TEST_F(SphereBumpMap, RebuildingReleasesTheFirstAndGivesTheSameContents) {
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  std::vector<Texel> first = ReadMap(256, 256);
  const int liveBefore = platform_testing::LiveDirect3DObjects();
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  // An equal count shows that the old texture was released when the new one replaced it.
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), liveBefore);
  EXPECT_EQ(ReadMap(256, 256), first);
}

TEST_F(SphereBumpMap, FailsWithANullTextureWhenItCannotBeMade) {
  // A valid map comes first, so the null pointer below proves that the failed call cleared it.
  ASSERT_EQ(CreateSphereBumpMap(256, 256), S_OK);
  EXPECT_EQ(CreateSphereBumpMap(0, 0), E_FAIL);
  EXPECT_EQ(g_pBumpTexture, nullptr);
}

}  // namespace
