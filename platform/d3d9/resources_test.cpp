// Textures, surfaces and vertex buffers: what they are made with, and locking.
#include <cstring>

#include <gtest/gtest.h>

#include "d3d9/device_limits.h"
#include "d3d9/testing/device_test_support.h"

namespace d3d9::testing {
namespace {

using ResourceTest = DeviceTest;

TEST_F(ResourceTest, LevelsZeroMakesTheWholeChainDownToOneByOne) {
  MakeDevice();
  struct Case {
    UINT width, height, levels, expectedLevels;
  };
  // The longer side sets the length of the chain, halving with the remainder dropped: 300, 150,
  // 75, 37, 18, 9, 4, 2, 1 makes nine levels for 300x200. The last case asks for 3 levels
  // explicitly and must not get the full 7.
  const Case cases[] = {
      {256, 256, 0, 9}, {300, 200, 0, 9}, {8, 2, 0, 4}, {1, 1, 0, 1}, {1, 16, 0, 5}, {64, 64, 3, 3},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(c.width, c.height, c.levels, 0, D3DFMT_X8R8G8B8,
                                     D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), c.expectedLevels) << c.width << "x" << c.height;
    for (UINT level = 0; level < c.expectedLevels; ++level) {
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
      // The shorter side reaches 1 first and stays there: for 8x2, level 2 is 2 wide and 2 >> 2 =
      // 0 high, which counts as 1.
      EXPECT_EQ(desc.Width, std::max(c.width >> level, 1u));
      EXPECT_EQ(desc.Height, std::max(c.height >> level, 1u));
      EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
      EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
    // Levels count from 0, so the level count itself is the first index past the end.
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(c.expectedLevels, &desc), D3DERR_INVALIDCALL);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(c.expectedLevels, &surface), D3DERR_INVALIDCALL);
    texture->Release();
  }
}

TEST_F(ResourceTest, RefusesTexturesItCannotMake) {
  MakeDevice();
  struct Case {
    const char* what;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
  };
  // Each row spoils one thing in a request that is otherwise plain, so a failure names its cause.
  // A 4x4 chain has three levels (4, 2, 1), so asking for 4 is one too many. The render target row
  // uses the default pool, the one Direct3D 9 requires for that usage, so the pool is not what
  // gets it refused.
  const Case cases[] = {
      {"zero width", 0, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED},
      {"zero height", 4, 0, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED},
      {"too wide", kMaxTextureWidth + 1, 1, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED},
      {"too tall", 1, kMaxTextureHeight + 1, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED},
      {"more levels than the chain", 4, 4, 4, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED},
      {"render target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT},
      {"depth format", 4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED},
      {"unknown format", 4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED},
      {"unknown pool", 4, 4, 1, 0, D3DFMT_X8R8G8B8, static_cast<D3DPOOL>(3)},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool,
                                     &texture, nullptr),
              D3DERR_INVALIDCALL)
        << c.what;
    // The pointer starts null, so this catches a refused call that still hands out an object.
    EXPECT_EQ(texture, nullptr) << c.what;
  }
  // The same 4x4 L8 request is refused first for its shared handle, then for having nowhere to put
  // the texture.
  HANDLE shared = nullptr;
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, &shared),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, nullptr, nullptr),
            D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, EveryTextureFormatInEveryPoolLocksWithARowPitchThatHoldsARow) {
  MakeDevice();
  // Each format is paired with its bytes per texel, from which the row sizes below are computed.
  const std::pair<D3DFORMAT, int> formats[] = {
      {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_X1R5G5B5, 2},
      {D3DFMT_R5G6B5, 2},   {D3DFMT_L8, 1},       {D3DFMT_V8U8, 2},
  };
  const D3DPOOL pools[] = {D3DPOOL_MANAGED, D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM};
  for (const auto& [format, bytes] : formats) {
    for (D3DPOOL pool : pools) {
      IDirect3DTexture9* texture = nullptr;
      ASSERT_EQ(device_->CreateTexture(5, 3, 1, 0, format, pool, &texture, nullptr), D3D_OK);
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
      // A lower bound only: rows may be padded. Five 2-byte texels take 10 bytes, which an
      // implementation may round up.
      EXPECT_GE(locked.Pitch, 5 * bytes) << format;
      // The whole level is writable, and starts zeroed.
      auto* bits = static_cast<std::uint8_t*>(locked.pBits);
      for (int y = 0; y < 3; ++y) {
        // Stops at 5 * bytes, since padding after the row's texels is not part of what is
        // promised. The row is checked before the memset overwrites it.
        for (int x = 0; x < 5 * bytes; ++x) EXPECT_EQ(bits[y * locked.Pitch + x], 0);
        std::memset(bits + y * locked.Pitch, 0x5A, 5 * bytes);
      }
      // The refused second lock must leave the first in force, or the UnlockRect that follows
      // would fail.
      EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
      ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
      EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "unlocked twice";
      texture->Release();
    }
  }
}

TEST_F(ResourceTest, LockingARectangleGivesItsFirstTexelAtTheSamePitch) {
  MakeDevice();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  // Locking the whole level first gives the base address and pitch to measure the partial lock
  // against. The comparison relies on the level keeping its memory between locks.
  D3DLOCKED_RECT whole{};
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  // Right and bottom are exclusive, so this is a 2x2 rectangle whose bottom, 4, just touches the
  // end of the level.
  const RECT part{3, 2, 5, 4};
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, &part, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, whole.Pitch);
  // Two rows down and three texels of 2 bytes across.
  EXPECT_EQ(static_cast<std::uint8_t*>(locked.pBits),
            static_cast<std::uint8_t*>(whole.pBits) + 2 * whole.Pitch + 3 * 2);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  // In turn: right edge 9 on a width of 8, bottom edge 5 on a height of 4, a negative left edge,
  // and a rectangle of no width.
  for (const RECT& outside : {RECT{0, 0, 9, 1}, RECT{0, 3, 1, 5}, RECT{-1, 0, 1, 1},
                              RECT{2, 2, 2, 3}}) {
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  }
  // The texture was made with a single level, so level 1 does not exist.
  EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  texture->Release();
}

TEST_F(ResourceTest, VertexBufferLocksStayInsideTheBuffer) {
  MakeDevice();
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_MANAGED, &buffer,
                                        nullptr),
            D3D_OK);
  void* whole = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK);
  std::memset(whole, 0xA5, 112);  // size 0 is the whole buffer
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  struct Case {
    UINT offset, size;
    HRESULT expected;
  };
  // 28 + 84 and 111 + 1 end exactly at 112 and are allowed; 28 + 85 ends one byte past it. Size 0
  // at offset 112 leaves nothing to lock. In the last case the 32-bit sum wraps to 0x10, so a
  // plain check of offset + size against the length would let it through.
  const Case cases[] = {
      {28, 0, D3D_OK}, {28, 84, D3D_OK}, {111, 1, D3D_OK},
      {28, 85, D3DERR_INVALIDCALL}, {112, 0, D3DERR_INVALIDCALL},
      {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(c.offset, c.size, &data, 0), c.expected) << c.offset << "+" << c.size;
    if (c.expected == D3D_OK) {
      // The earlier lock is over, so its pointer serves only as the base address here and is not
      // written through.
      EXPECT_EQ(data, static_cast<std::uint8_t*>(whole) + c.offset);
      ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }
  }
  // Every successful lock above was paired with an unlock, so none is outstanding.
  EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
  buffer->Release();

  // An empty buffer is refused, and so is a usage that makes no sense for vertices.
  EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVertexBuffer(28, D3DUSAGE_RENDERTARGET, 0, D3DPOOL_MANAGED, &buffer,
                                        nullptr),
            D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, GetDCNeedsALockableColourSurface) {
  window_ = MakeWindow(4, 4);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  params_ = ProgramParameters();
  // The device is created by hand because the flags must be cleared first: without the lockable
  // flag the back buffer refuses both GetDC and LockRect.
  params_.Flags = 0;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params_, &device_),
            D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  HDC dc = nullptr;
  EXPECT_EQ(back->GetDC(&dc), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  back->Release();

  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Managed L8 levels can be locked, as the format test shows, so here it is the format that rules
  // out a device context.
  EXPECT_EQ(level->GetDC(&dc), D3DERR_INVALIDCALL);
  level->Release();
  texture->Release();
}

TEST_F(ResourceTest, ASurfaceLentToGdiIsLockedUntilReleaseDC) {
  MakeDevice(4, 4);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  HDC dc = nullptr;
  ASSERT_EQ(back->GetDC(&dc), D3D_OK);
  ASSERT_NE(dc, nullptr);
  HDC second = nullptr;
  // While the context is lent out, neither another GetDC nor a LockRect gets in, and UnlockRect
  // cannot end the loan.
  EXPECT_EQ(back->GetDC(&second), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(back->UnlockRect(), D3DERR_INVALIDCALL);
  // A handle the surface did not lend is refused without ending the loan, since the real one is
  // still accepted next.
  EXPECT_EQ(back->ReleaseDC(reinterpret_cast<HDC>(0x40)), D3DERR_INVALIDCALL);
  ASSERT_EQ(back->ReleaseDC(dc), D3D_OK);
  EXPECT_EQ(back->ReleaseDC(dc), D3DERR_INVALIDCALL);
  // The released context is gone: GDI no longer copies from it.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(BitBlt(memory, 0, 0, 1, 1, dc, 0, 0, SRCCOPY), FALSE);
  DeleteDC(memory);
  // A successful lock shows that ReleaseDC gave the surface back completely.
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
  ASSERT_EQ(back->UnlockRect(), D3D_OK);
  back->Release();
}

}  // namespace
}  // namespace d3d9::testing
