/*
 * Reads the scene back from the device after InitDirect3D has built it: vertex bytes, camera
 * matrices, sampler states and texture sizes. The later cases call InitScene or Cleanup again and
 * use the count of live Direct3D objects to show that nothing is left over. Each test starts from
 * a 300 x 200 image in its own temporary directory.
 */
#include <gtest/gtest.h>
#include <platform_testing.h>

#include <cstdint>
#include <cstring>

#include "common/image_path.h"
#include "render/renderer.h"
#include "tests/program_harness.h"

namespace {

// Comparing bit patterns is stricter than comparing floats, which would take -0.0 for 0.0.
std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof(b));
  return b;
}

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::ResetAll();
    input = dir / "photo.bmp";
    harness::WriteBmp24(input, 300, 200, [](int x, int y) {
      return harness::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
    });
    // Must come before InitDirect3D, which loads the image from this path while building the
    // scene.
    ASSERT_TRUE(SetImagePath(input.c_str()));
    ASSERT_EQ(InitDirect3D(harness::CreatePlainWindow()), S_OK);
  }
  void TearDown() override { harness::ResetAll(); }

  std::vector<std::uint32_t> BufferWords(IDirect3DVertexBuffer9* vb) {
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // Both vertex types are seven four-byte fields long, so four vertices make 28 words or 112
    // bytes.
    std::vector<std::uint32_t> words(28);
    std::memcpy(words.data(), data, 112);
    vb->Unlock();
    return words;
  }
  harness::TempDir dir;
  std::string input;
};

TEST_F(Scene, BuildsTheBackgroundQuadBitForBit) {
  ASSERT_NE(g_pScreenVB, nullptr);
  const std::vector<std::uint32_t> w = BufferWords(g_pScreenVB);
  // Each row holds x, y, tu and tv; the fields that are the same in all four vertices are checked
  // as constants below.
  const float xy[4][4] = {{0, 256, 0, 1}, {0, 0, 0, 0}, {256, 256, 1, 1}, {256, 0, 1, 0}};
  for (int v = 0; v < 4; ++v) {
    const std::uint32_t* p = &w[v * 7];
    EXPECT_EQ(p[0], Bits(xy[v][0]));
    EXPECT_EQ(p[1], Bits(xy[v][1]));
    EXPECT_EQ(p[2], 0x3F7FFFEFu);
    EXPECT_EQ(p[3], Bits(1.0f));
    EXPECT_EQ(p[4], 0xFFFFFFFFu);
    EXPECT_EQ(p[5], Bits(xy[v][2]));
    EXPECT_EQ(p[6], Bits(xy[v][3]));
  }
}

TEST_F(Scene, BuildsTheLensQuadBitForBit) {
  ASSERT_NE(g_pLensVB, nullptr);
  const std::vector<std::uint32_t> w = BufferWords(g_pLensVB);
  const float v4[4][4] = {{-256, -256, 0, 1}, {-256, 256, 0, 0}, {256, -256, 1, 1},
                          {256, 256, 1, 0}};
  for (int v = 0; v < 4; ++v) {
    const std::uint32_t* p = &w[v * 7];
    EXPECT_EQ(p[0], Bits(v4[v][0]));
    EXPECT_EQ(p[1], Bits(v4[v][1]));
    EXPECT_EQ(p[2], Bits(0.0f));
    EXPECT_EQ(p[3], Bits(v4[v][2]));
    // Words 5 and 6 hold tu2 and tv2, which are never written, so they are left out of the
    // comparison.
    EXPECT_EQ(p[4], Bits(v4[v][3]));
  }
}

TEST_F(Scene, PlacesTheCamera) {
  D3DMATRIX view, proj;
  ASSERT_EQ(g_pd3dDevice->GetTransform(D3DTS_VIEW, &view), D3D_OK);
  ASSERT_EQ(g_pd3dDevice->GetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // The view is the identity apart from its translation: an eye at z = -620 puts the world's
      // origin 620 in front of the camera.
      const float expected = (r == 3 && c == 2) ? 620.0f : (r == c ? 1.0f : 0.0f);
      EXPECT_FLOAT_EQ(view.m[r][c], expected) << r << c;
    }
  // The scales are 1 / tan(22.5 degrees) = 2.4142134, equal for a square view. The depth terms
  // come from 3000 / (3000 - 1) = 1.0003334, negated in _43 because the near plane is at 1.
  EXPECT_FLOAT_EQ(proj._11, 2.4142134f);
  EXPECT_FLOAT_EQ(proj._22, 2.4142134f);
  EXPECT_FLOAT_EQ(proj._33, 1.0003334f);
  EXPECT_FLOAT_EQ(proj._34, 1.0f);
  EXPECT_FLOAT_EQ(proj._43, -1.0003334f);
  EXPECT_FLOAT_EQ(proj._44, 0.0f);
}

TEST_F(Scene, SetsTheSamplersAndStates) {
  struct Sampler {
    DWORD stage;
    D3DSAMPLERSTATETYPE state;
    DWORD value;
  };
  // The wrap entry for stage 0 is a device default that InitScene doesn't set; the background's
  // sampling at column 0 and row 0 depends on it.
  const Sampler samplers[] = {
      {0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},    {0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
      {0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},   {1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
      {1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},  {1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
      {1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR},    {1, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
  };
  for (const Sampler& s : samplers) {
    DWORD value = 0;
    g_pd3dDevice->GetSamplerState(s.stage, s.state, &value);
    EXPECT_EQ(value, s.value) << "sampler " << s.stage << " state " << s.state;
  }
  DWORD cull = 0, z = 0;
  g_pd3dDevice->GetRenderState(D3DRS_CULLMODE, &cull);
  g_pd3dDevice->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));
}

TEST_F(Scene, LoadsTheImageAsAPowerOfTwoTexture) {
  ASSERT_NE(g_pImageTexture, nullptr);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(g_pImageTexture->GetLevelDesc(0, &desc), D3D_OK);
  // D3DX rounds each side up to a power of two: 300 becomes 512 and 200 becomes 256.
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 256u);
}

TEST_F(Scene, RebuildingReplacesEveryResource) {
  const int live = platform_testing::LiveDirect3DObjects();
  InitScene();
  // An equal count means that each old object was released when its replacement was made.
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), live);
  EXPECT_NE(g_pImageTexture, nullptr);
  EXPECT_NE(g_pBumpTexture, nullptr);
}

TEST_F(Scene, AnUnreadableImageLeavesNoTexture) {
  ASSERT_TRUE(SetImagePath((dir / "missing.png").c_str()));
  InitScene();
  // InitScene drops the old texture before loading, so a failed load can't leave the previous
  // image in place. The later steps still run, as the bump texture shows.
  EXPECT_EQ(g_pImageTexture, nullptr);
  EXPECT_NE(g_pBumpTexture, nullptr);
}

TEST_F(Scene, CleanupReleasesEverythingAndIsSafeTwice) {
  Cleanup();
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
  EXPECT_EQ(g_pd3dDevice, nullptr);
  EXPECT_EQ(g_pD3D, nullptr);
  Cleanup();
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
}

}  // namespace
