/*
 * Checks the drawn frame through the device's state and through saved pictures. Apart from one run
 * of the whole program, the cases start the renderer with StartOn, call Render and then read back
 * transforms, textures or the bitmap that SaveBackBufferBitmap writes beside the input.
 * ExpectedPixel recomputes in doubles what a pixel should show, using SampleBump and
 * SampleFixture, and a set of probes is compared with it. The last cases force cooperative levels
 * on the device to drive Render's reset loop.
 */
#include <gtest/gtest.h>
#include <platform_testing.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "output/capture.h"
#include "common/image_path.h"
#include "render/renderer.h"
#include "tests/program_harness.h"

namespace {

namespace fs = std::filesystem;
using harness::Rgb;

// The renderer keeps its objects in globals, so ResetAll runs on both sides of each test.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override { harness::ResetAll(); }
  void TearDown() override { harness::ResetAll(); }

  // Starts the renderer on a plain window, as the window's creation would.
  void StartOn(const std::string& image) {
    // The path comes first, because InitDirect3D builds the scene and that loads the image.
    ASSERT_TRUE(SetImagePath(image.c_str()));
    g_hWnd = harness::CreatePlainWindow();
    ASSERT_EQ(InitDirect3D(g_hWnd), S_OK);
  }
  // Destroyed with the fixture, after TearDown, so the files outlast the final ResetAll.
  harness::TempDir dir;
};

TEST_F(Frame, ComputesTheLensTextureMatrixFromTheCamera) {
  const std::string input = dir / "photo.bmp";
  harness::WriteBmp24(input, 4, 4, [](int, int) { return Rgb{9, 9, 9}; });
  StartOn(input);
  Render();
  D3DMATRIX t;
  ASSERT_EQ(g_pd3dDevice->GetTransform(D3DTS_TEXTURE1, &t), D3D_OK);
  // The divisor is 1.0003334 * 620 + 1 = 621.2067, and 2.4142134 / 621.2067 * 0.41 gives
  // 0.0015934. The y scale is negative because image rows run downwards while camera y runs up.
  EXPECT_FLOAT_EQ(t._11, 0.0015933947f);
  EXPECT_FLOAT_EQ(t._22, -0.0015933947f);
  EXPECT_FLOAT_EQ(t._41, 0.5f);
  EXPECT_FLOAT_EQ(t._42, 0.5f);
  EXPECT_EQ(t._12, 0.0f);
  EXPECT_EQ(t._21, 0.0f);
  EXPECT_EQ(t._31, 0.0f);
  EXPECT_EQ(t._32, 0.0f);
}

TEST_F(Frame, LeavesNoTextureBoundAfterTheFrame) {
  const std::string input = dir / "photo.bmp";
  harness::WriteBmp24(input, 4, 4, [](int, int) { return Rgb{9, 9, 9}; });
  StartOn(input);
  Render();
  for (DWORD stage : {0u, 1u}) {
    // Starts as a non-null dummy, so a null afterwards must have been written by GetTexture.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(g_pd3dDevice->GetTexture(stage, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr) << "stage " << stage;
  }
}

TEST_F(Frame, AUniformImageGivesAUniformFrame) {
  const std::string input = dir / "grey.bmp";
  // With one colour everywhere, neither the enlargement nor the displacement can change a pixel,
  // whatever texel they land on.
  harness::WriteBmp24(input, 100, 60, [](int, int) { return Rgb{90, 160, 30}; });
  ASSERT_EQ(harness::RunProgram({input}).exitCode, 0);
  harness::Bitmap frame = harness::ReadBmp24(dir / "grey_new.bmp");
  ASSERT_EQ(frame.pixels.size(), 256u * 256u);
  for (const Rgb& p : frame.pixels) ASSERT_EQ(p, (Rgb{90, 160, 30}));
}

// ---- The frame computed from the drawing rules, independently of the renderer ----

// Image of the fixture: red grows to the right, green downwards, blue to the left.
Rgb FixtureAt(int x, int y) {
  // Within 256 x 256 each texel has its own colour, so a sample's colour tells where it was taken:
  // ten columns further right adds 10 to red.
  return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
             static_cast<std::uint8_t>(255 - x)};
}

struct Colour {
  double r, g, b;
};

// Bilinear sample of the 256 x 256 fixture at (u, v), wrapping or clamping.
Colour SampleFixture(double u, double v, bool clamp) {
  // Texel centres lie at half steps, hence the 0.5. For u = 100 / 256, tx is 99.5, so columns 99
  // and 100 count half each. For u = 0, tx is -0.5 and the columns are -1 and 0.
  const double tx = u * 256 - 0.5, ty = v * 256 - 0.5;
  const double fx = std::floor(tx), fy = std::floor(ty);
  const double ax = tx - fx, ay = ty - fy;
  auto index = [clamp](long i) {
    // The second modulo is needed because % keeps the sign in C++: -1 becomes 255, so wrapped red
    // at u = 0 is (255 + 0) / 2 = 127.5.
    return clamp ? std::clamp(i, 0L, 255L) : ((i % 256) + 256) % 256;
  };
  Colour c{0, 0, 0};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const double w = (dx ? ax : 1 - ax) * (dy ? ay : 1 - ay);
      const Rgb t = FixtureAt(static_cast<int>(index(static_cast<long>(fx) + dx)),
                              static_cast<int>(index(static_cast<long>(fy) + dy)));
      c.r += w * t.r;
      c.g += w * t.g;
      c.b += w * t.b;
    }
  return c;
}

// Bilinear (wrapping) sample of the displacement texture, normalised.
std::pair<double, double> SampleBump(const std::int8_t* map, int pitch, double u, double v) {
  const double tx = u * 256 - 0.5, ty = v * 256 - 0.5;
  const double fx = std::floor(tx), fy = std::floor(ty);
  const double ax = tx - fx, ay = ty - fy;
  double du = 0, dv = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const double w = (dx ? ax : 1 - ax) * (dy ? ay : 1 - ay);
      const long x = ((static_cast<long>(fx) + dx) % 256 + 256) % 256;
      const long y = ((static_cast<long>(fy) + dy) % 256 + 256) % 256;
      const std::int8_t* texel = map + y * pitch + 2 * x;
      // A signed byte is scaled by 127, which would take -128 just below -1, so it is held at -1.
      du += w * std::max(texel[0] / 127.0, -1.0);
      dv += w * std::max(texel[1] / 127.0, -1.0);
    }
  return {du, dv};
}

// What pixel (px, py) of the window shows.
Colour ExpectedPixel(int px, int py, const std::int8_t* bumpMap, int bumpPitch) {
  // The angle is rounded to float first, like the FLOAT that SetupCamera passes to the projection.
  const double cotHalfFov = 1.0 / std::tan(static_cast<double>(static_cast<float>(M_PI / 4)) / 2);
  // The lens square's point seen at the pixel centre, in camera space (z = 620).
  const double x = (px / 128.0 - 1) * 620 / cotHalfFov;
  const double y = (1 - py / 128.0) * 620 / cotHalfFov;
  // Half the view is 620 / 2.41421 = 256.8 units wide at the lens, slightly more than the square's
  // 256. Pixel 0 maps to -256.8 and misses it, while pixel 1 maps to -254.8 and hits it, so only
  // row 0 and column 0 show the background.
  if (std::abs(x) > 256 || std::abs(y) > 256) {
    // Outside the lens square: the background pass, which wraps at the image's edge.
    return SampleFixture(px / 256.0, py / 256.0, false);
  }
  // The same divisor as in LensTextureMatrix: _33 times the eye's distance, plus _34.
  const double w = (3000.0 / 2999.0) * 620 + 1;
  const double scale = cotHalfFov / w * 0.41;
  const auto [du, dv] = SampleBump(bumpMap, bumpPitch, (x + 256) / 512, (256 - y) / 512);
  // The bump matrix has 0.2 on its diagonal and zeros elsewhere, so du shifts only s and dv only
  // t. A texel of 57 gives 0.2 * 57 / 127, or about 0.09 of the image.
  const double s = 0.5 + scale * x + 0.2 * du;
  const double t = 0.5 - scale * y + 0.2 * dv;
  return SampleFixture(s, t, true);
}

TEST_F(Frame, ShowsTheImageThroughTheGlassBallAsTheRulesSay) {
  const std::string input = dir / "ramp.bmp";
  harness::WriteBmp24(input, 256, 256, FixtureAt);
  StartOn(input);
  Render();
  SaveBackBufferBitmap();
  harness::Bitmap frame = harness::ReadBmp24(dir / "ramp_new.bmp");
  ASSERT_EQ(frame.pixels.size(), 256u * 256u);

  // The map is taken from the live texture, so this case checks how the displacement is applied
  // and not the map's own values.
  D3DLOCKED_RECT bump;
  ASSERT_EQ(g_pBumpTexture->LockRect(0, &bump, nullptr, 0), D3D_OK);
  struct Probe {
    const char* where;
    int x, y;
  };
  const Probe probes[] = {
      {"row 0", 100, 0},           {"column 0", 0, 90},         {"corner (0, 0)", 0, 0},
      {"disc centre", 128, 128},   {"inside the rim", 246, 128}, {"inside the rim", 128, 9},
      {"inside, diagonal", 200, 200}, {"outside the disc", 250, 250}, {"corner", 255, 255},
      {"left of the disc", 3, 128},
  };
  for (const Probe& p : probes) {
    const Colour e = ExpectedPixel(p.x, p.y, static_cast<const std::int8_t*>(bump.pBits),
                                   bump.Pitch);
    const Rgb got = frame.at(p.x, p.y);
    // EXPECT lets the loop run on after a mismatch, so the texture is still unlocked below.
    EXPECT_NEAR(got.r, e.r, 1.5) << p.where << " (" << p.x << ", " << p.y << ")";
    EXPECT_NEAR(got.g, e.g, 1.5) << p.where << " (" << p.x << ", " << p.y << ")";
    EXPECT_NEAR(got.b, e.b, 1.5) << p.where << " (" << p.x << ", " << p.y << ")";
  }
  g_pBumpTexture->UnlockRect(0);
}

// ---- Device reset ----

TEST_F(Frame, ADeviceThatNeedsAResetIsResetAndTheSceneRebuiltFromTheCurrentPath) {
  const std::string input = dir / "photo.bmp";
  harness::WriteBmp24(input, 300, 200, [](int x, int) { return Rgb{static_cast<std::uint8_t>(x), 0, 0}; });
  StartOn(input);
  Render();
  SaveBackBufferBitmap();  // the path now names photo_new.bmp, a 256 x 256 picture
  ASSERT_STREQ(g_szImagePath, (dir / "photo_new.bmp").c_str());

  // Render draws once, sees the reset request, resets, runs InitScene and draws again.
  platform_testing::SetCooperativeLevel(g_pd3dDevice, D3DERR_DEVICENOTRESET);
  Render();
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), D3D_OK);
  ASSERT_NE(g_pImageTexture, nullptr);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(g_pImageTexture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 256u);  // the 300 x 200 input would have given 512 x 256
  EXPECT_EQ(desc.Height, 256u);
  // The states that the reset set back are the scene's again, and the frame was drawn.
  DWORD filter = 0;
  // Wrap is the default address mode after a reset, so finding clamp shows that InitScene ran
  // again.
  g_pd3dDevice->GetSamplerState(1, D3DSAMP_ADDRESSU, &filter);
  EXPECT_EQ(filter, static_cast<DWORD>(D3DTADDRESS_CLAMP));
  SaveBackBufferBitmap();
  harness::Bitmap frame = harness::ReadBmp24(dir / "photo_new_new.bmp");
  ASSERT_EQ(frame.pixels.size(), 256u * 256u);
  EXPECT_GT(frame.at(200, 128).r, 100);
}

TEST_F(Frame, AResetThatKeepsFailingStopsAndTheProgramGoesOn) {
  const std::string input = dir / "photo.bmp";
  harness::WriteBmp24(input, 8, 8, [](int, int) { return Rgb{50, 60, 70}; });
  StartOn(input);
  platform_testing::SetResetSucceeds(g_pd3dDevice, false);
  platform_testing::SetCooperativeLevel(g_pd3dDevice, D3DERR_DEVICENOTRESET);
  Render();  // returns: the retries are bounded
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // The retry count is local to Render, so the next frame gets three new tries and the first one
  // succeeds.
  platform_testing::SetResetSucceeds(g_pd3dDevice, true);
  Render();
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), D3D_OK);
}

TEST_F(Frame, ALostDeviceIsLeftAlone) {
  const std::string input = dir / "photo.bmp";
  harness::WriteBmp24(input, 8, 8, [](int, int) { return Rgb{50, 60, 70}; });
  StartOn(input);
  // Held, so that a rebuilt texture could not take the same address.
  IDirect3DTexture9* before = g_pImageTexture;
  ASSERT_NE(before, nullptr);
  before->AddRef();
  platform_testing::SetCooperativeLevel(g_pd3dDevice, D3DERR_DEVICELOST);
  // A lost device is not yet ready for a reset, so Render returns at its first level check.
  Render();
  EXPECT_EQ(g_pd3dDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(g_pImageTexture, before);  // no rebuild
  before->Release();
}

}  // namespace
