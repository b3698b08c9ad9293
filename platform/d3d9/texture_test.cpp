// Levels made on first use: when the maker runs, what it is given, and what it leaves;
// and a top level worked out from its source until a caller needs it stored.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "d3d9/testing/device_test_support.h"
#include "d3d9/texture.h"

namespace d3d9::testing {
namespace {

// The maker writes the first texel above plus one, so with level 0 at zero, level n holds n and
// shows what it was made from.
class DeferredLevelsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    IDirect3DTexture9* created = nullptr;
    // Zero levels asks for the full chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &created, nullptr),
              D3D_OK);
    // The deferral calls belong to Texture, not to the interface that CreateTexture returns.
    texture_ = dynamic_cast<Texture*>(created);
    ASSERT_NE(texture_, nullptr);
    // Each level's texels: the level above's first texel plus one.
    texture_->DeferLowerLevels([this](const Surface& above, Surface& level) {
      made_.push_back(above.AsTextureLevel().width);
      const pipeline::TextureLevel below = level.AsTextureLevel();
      for (int y = 0; y < below.height; ++y) {
        // Rows are filled one by one because the pitch may be larger than the width.
        std::memset(level.Bits() + y * level.Pitch(), above.Bits()[0] + 1, below.width);
      }
    });
  }
  void TearDown() override {
    // The texture goes before the base class takes the device down; it is null if SetUp stopped
    // early.
    if (texture_) texture_->Release();
    DeviceTest::TearDown();
  }

  // The lock is itself a trigger: the first call on any level makes all the lower ones.
  std::uint8_t FirstTexel(UINT level) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture_->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const std::uint8_t value = *static_cast<const std::uint8_t*>(locked.pBits);
    EXPECT_EQ(texture_->UnlockRect(level), D3D_OK);
    return value;
  }

  Texture* texture_ = nullptr;
  std::vector<int> made_;  // the width of the level each call read
};

TEST_F(DeferredLevelsTest, DescriptionsNeedNoLevelMade) {
  D3DSURFACE_DESC desc{};
  // Level 3 is the last of the chain, 8 >> 3 = 1 texel wide, and its description is fixed at
  // creation.
  ASSERT_EQ(texture_->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(texture_->GetLevelCount(), 4u);
  EXPECT_TRUE(made_.empty());
}

TEST_F(DeferredLevelsTest, TheFirstLockMakesEveryLevelOnceFromTheTopDown) {
  // Level 0 holds 0, level 1 gets 1 and level 2 gets 2. The maker also runs for level 3, which is
  // why three widths are recorded.
  EXPECT_EQ(FirstTexel(2), 2);
  EXPECT_EQ(made_, (std::vector<int>{8, 4, 2}));
  EXPECT_EQ(FirstTexel(3), 3);
  // Still three calls: the second lock found the maker already used up.
  EXPECT_EQ(made_.size(), 3u);
}

TEST_F(DeferredLevelsTest, WritingTheTopLevelAfterwardsLeavesTheLowerLevelsAsMade) {
  D3DLOCKED_RECT locked{};
  // This lock makes the lower levels before the caller can write, so level 1 is built from 0 and
  // holds 1, not 41.
  ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Eight L8 texels are the whole first row.
  std::memset(locked.pBits, 40, 8);
  ASSERT_EQ(texture_->UnlockRect(0), D3D_OK);
  EXPECT_EQ(FirstTexel(1), 1);
  EXPECT_EQ(FirstTexel(0), 40);
}

TEST_F(DeferredLevelsTest, TakingASurfaceMakesTheLevels) {
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(texture_->GetSurfaceLevel(1, &surface), D3D_OK);
  // Asking for level 1 makes levels 2 and 3 as well.
  EXPECT_EQ(made_.size(), 3u);
  surface->Release();
}

// Texel (x, y) is 0xFF000000 | y << 8 | x; counts its fills, and can fail them.
class CountingSource final : public pipeline::TexelSource {
 public:
  // The count lives in the test, because the texture owns the source and destroys it once the
  // level is stored.
  CountingSource(int* fills, bool fails) : fills_(fills), fails_(fails) {}
  std::uint32_t Texel32(int x, int y) const noexcept override {
    // Each texel names its own position: (7, 3) is 0xFF000307, so a wrong row or column shows in
    // the value.
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
  }
  bool Fill(std::uint8_t* bits, std::size_t pitch) const noexcept override {
    // Counted before the refusal, so failed attempts count too.
    ++*fills_;
    if (fails_) return false;
    // The 8 x 4 size is fixed here and must match the texture that Make creates.
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint32_t word = Texel32(x, y);
        std::memcpy(bits + y * pitch + x * 4, &word, 4);
      }
    }
    return true;
  }

 private:
  int* fills_;
  bool fails_;
};

class DeferredTopLevelTest : public DeviceTest {
 protected:
  // An 8 x 4 X8R8G8B8 texture on a device of `type`, its top level deferred.
  void Make(D3DDEVTYPE type, bool fails = false) {
    // A fatal failure inside a helper only leaves that helper; this wrapper makes Make stop too.
    ASSERT_NO_FATAL_FAILURE(MakeDevice(4, 4, type));
    IDirect3DTexture9* created = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &created,
                                     nullptr),
              D3D_OK);
    texture_ = dynamic_cast<Texture*>(created);
    ASSERT_NE(texture_, nullptr);
    texture_->DeferTopLevel(std::make_unique<CountingSource>(&fills_, fails));
  }
  void TearDown() override {
    if (texture_) texture_->Release();
    DeviceTest::TearDown();
  }

  std::uint32_t TexelWord(UINT level, int x, int y) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture_->LockRect(level, &locked, nullptr, 0), D3D_OK);
    std::uint32_t word = 0;
    // The row offset uses the pitch the lock returned, and the copy avoids reading bytes through a
    // pointer of another type.
    std::memcpy(&word, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    EXPECT_EQ(texture_->UnlockRect(level), D3D_OK);
    return word;
  }

  Texture* texture_ = nullptr;
  int fills_ = 0;
};

TEST_F(DeferredTopLevelTest, DrawsReadTheSourceUntilALockStoresTheLevelOnce) {
  Make(D3DDEVTYPE_HAL);
  // Asking for the level as a draw would must not store it, hence no fill after these two calls.
  EXPECT_TRUE(texture_->TopLevelForDraw().source != nullptr);
  EXPECT_TRUE(texture_->TopLevelForDraw().bits == nullptr);
  EXPECT_EQ(fills_, 0);
  EXPECT_EQ(TexelWord(0, 7, 3), 0xFF000307u);
  EXPECT_EQ(TexelWord(0, 0, 0), 0xFF000000u);
  // Two locks but one fill: the first drops the source, so the second finds the level stored.
  EXPECT_EQ(fills_, 1);
  EXPECT_FALSE(texture_->TopLevelDeferred());
  EXPECT_TRUE(texture_->TopLevelForDraw().source == nullptr);
  EXPECT_TRUE(texture_->TopLevelForDraw().bits != nullptr);
}

TEST_F(DeferredTopLevelTest, LowerLevelsAreMadeFromTheStoredTopLevel) {
  Make(D3DDEVTYPE_HAL);
  texture_->DeferLowerLevels([](const Surface& above, Surface& level) {
    std::memcpy(level.Bits(), above.Bits() + 4 * 5, 4);  // texel (5, 0) of the level above
  });
  // The value is the source's texel (5, 0), which shows that level 0 was stored before the maker
  // read it.
  EXPECT_EQ(TexelWord(1, 0, 0), 0xFF000005u);
  EXPECT_EQ(fills_, 1);
}

TEST_F(DeferredTopLevelTest, AFillWithoutMemoryIsRefusedAndLeavesTheLevelDeferred) {
  Make(D3DDEVTYPE_HAL, true);
  D3DLOCKED_RECT locked{};
  // LockRect and GetSurfaceLevel both begin with StoreTopLevel, so both return its error before
  // they touch their output.
  EXPECT_EQ(texture_->LockRect(0, &locked, nullptr, 0), E_OUTOFMEMORY);
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(texture_->GetSurfaceLevel(0, &surface), E_OUTOFMEMORY);
  EXPECT_EQ(surface, nullptr);
  // The source is released only after a successful fill.
  EXPECT_TRUE(texture_->TopLevelDeferred());
}

// The fast device's kernels work texels out as they read them; the reference device,
// and draws the kernels do not cover, store the level first. Either way the pixel is
// the texel under it.
TEST_F(DeferredTopLevelTest, OnlyTheFastKernelsDrawWithoutStoringTheLevel) {
  struct Case {
    const char* name;
    D3DDEVTYPE type;
    DWORD filter;
    bool staysDeferred;
  };
  const Case cases[] = {{"fast, bilinear", D3DDEVTYPE_HAL, D3DTEXF_LINEAR, true},
                        {"fast, point", D3DDEVTYPE_HAL, D3DTEXF_POINT, false},
                        {"reference, bilinear", D3DDEVTYPE_REF, D3DTEXF_LINEAR, false}};
  // The field order must follow the FVF set below: transformed position with rhw, diffuse colour,
  // one coordinate pair.
  struct ScreenVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
  };
  // One 4 x 4 quad showing texels (4..7, 0..3) at their centres.
  const ScreenVertex quad[4] = {{0, 4, 0.5f, 1, 0xFFFFFFFF, 0.5f, 1},
                                {0, 0, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0},
                                {4, 4, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                {4, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
  for (const Case& c : cases) {
    fills_ = 0;
    // The device type is chosen at creation, so each case needs its own device and texture.
    Make(c.type);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                          &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    buffer->Unlock();
    ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex)), D3D_OK);
    // The stream binding holds its own reference, which keeps the buffer alive for the draw.
    buffer->Release();
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture_), D3D_OK);
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    // Tested before the back buffer is read and the texture released, so only the draw can have
    // stored the level.
    EXPECT_EQ(texture_->TopLevelDeferred(), c.staysDeferred) << c.name;
    EXPECT_EQ(fills_, c.staysDeferred ? 0 : 1) << c.name;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    std::uint32_t pixel = 0;
    // Pixel (1, 2): two rows down and one 4-byte pixel across.
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + 2 * locked.Pitch + 4 * 1, 4);
    back->UnlockRect();
    back->Release();
    // At pixel (1, 2), u is 0.5 + 0.5 / 4 = 0.625 and v is 0.5. Scaled by 8 x 4 they give 5 and 2,
    // hence blue 5 and green 2. The mask leaves alpha out.
    EXPECT_EQ(pixel & 0xFFFFFF, 0x000205u) << c.name;
    // The texture is unbound and released before its device.
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    texture_->Release();
    // Cleared so that TearDown does not release it a second time.
    texture_ = nullptr;
    device_->Release();
    device_ = nullptr;
    d3d_->Release();
    d3d_ = nullptr;
    DestroyWindow(window_);
  }
}

}  // namespace
}  // namespace d3d9::testing
