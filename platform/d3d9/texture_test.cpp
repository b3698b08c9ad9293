// Levels made on first use: when the maker runs, what it is given, and what it leaves.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "d3d9/testing/device_test_support.h"
#include "d3d9/texture.h"

namespace d3d9::testing {
namespace {

class DeferredLevelsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    IDirect3DTexture9* created = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &created, nullptr),
              D3D_OK);
    texture_ = dynamic_cast<Texture*>(created);
    ASSERT_NE(texture_, nullptr);
    // Each level's texels: the level above's first texel plus one.
    texture_->DeferLowerLevels([this](const Surface& above, Surface& level) {
      made_.push_back(above.AsTextureLevel().width);
      const pipeline::TextureLevel below = level.AsTextureLevel();
      for (int y = 0; y < below.height; ++y) {
        std::memset(level.Bits() + y * level.Pitch(), above.Bits()[0] + 1, below.width);
      }
    });
  }
  void TearDown() override {
    if (texture_) texture_->Release();
    DeviceTest::TearDown();
  }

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
  ASSERT_EQ(texture_->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(texture_->GetLevelCount(), 4u);
  EXPECT_TRUE(made_.empty());
}

TEST_F(DeferredLevelsTest, TheFirstLockMakesEveryLevelOnceFromTheTopDown) {
  EXPECT_EQ(FirstTexel(2), 2);
  EXPECT_EQ(made_, (std::vector<int>{8, 4, 2}));
  EXPECT_EQ(FirstTexel(3), 3);
  EXPECT_EQ(made_.size(), 3u);
}

TEST_F(DeferredLevelsTest, WritingTheTopLevelAfterwardsLeavesTheLowerLevelsAsMade) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memset(locked.pBits, 40, 8);
  ASSERT_EQ(texture_->UnlockRect(0), D3D_OK);
  EXPECT_EQ(FirstTexel(1), 1);
  EXPECT_EQ(FirstTexel(0), 40);
}

TEST_F(DeferredLevelsTest, TakingASurfaceMakesTheLevels) {
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(texture_->GetSurfaceLevel(1, &surface), D3D_OK);
  EXPECT_EQ(made_.size(), 3u);
  surface->Release();
}

}  // namespace
}  // namespace d3d9::testing
