// Creating, counting, losing and resetting devices.
#include <d3d9.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform_testing.h>

#include "d3d9/testing/device_test_support.h"

namespace d3d9::testing {
namespace {

// Drives the Direct3D 9 interfaces as a client would and checks return codes, reference counts and
// the number of live objects. Tests that need a working device begin with MakeDevice and go on
// with the fixture's device_, d3d_ and params_; those about refused creation call CreateDevice
// themselves. The platform_testing controls put a device or device type into states a test could
// not otherwise bring about, such as lost or unavailable. LiveDirect3DObjects shows what the
// interfaces alone cannot: whether an object outlives its last client reference.
TEST(Direct3DCreate9, OnlyTheSdkVersionItWasBuiltFor) {
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION - 1), nullptr);
  EXPECT_EQ(Direct3DCreate9(32), nullptr);
  // Direct3DCreate9 compares for equality, so 30 and 32 are both refused above, and success here
  // pins D3D_SDK_VERSION to 31.
  IDirect3D9* d3d = Direct3DCreate9(31);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 1);
  EXPECT_EQ(d3d->Release(), 0u);
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
}

TEST_F(DeviceTest, BackBufferTakesTheClientAreaAndTheParametersSayWhatWasChosen) {
  // The sides differ so that swapping width and height would show.
  MakeDevice(7, 5);
  EXPECT_EQ(params_.BackBufferWidth, 7u);
  EXPECT_EQ(params_.BackBufferHeight, 5u);
  EXPECT_EQ(params_.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(params_.BackBufferCount, 1u);

  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 7u);
  EXPECT_EQ(desc.Height, 5u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  back->Release();
  // The first argument is the swap chain and the second the buffer within it. There is one of
  // each, so 0 is the only index accepted for either.
  EXPECT_EQ(device_->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
}

// Each row departs from a valid request in one respect, so a refusal can be put down to that
// respect alone. The adapter and type rows are turned away in Direct3D::CreateDevice itself; the
// others get as far as Device::Create.
TEST_F(DeviceTest, RefusesWhatItCannotMake) {
  window_ = MakeWindow(4, 4);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  struct Case {
    const char* what;
    UINT adapter;
    D3DDEVTYPE type;
    HWND window;
    DWORD behaviour;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*spoil)(D3DPRESENT_PARAMETERS&);
  };
  const auto keep = [](D3DPRESENT_PARAMETERS&) {};
  const Case cases[] = {
      {"second adapter", 1, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, keep},
      {"unknown type", 0, static_cast<D3DDEVTYPE>(3), window_,
       D3DCREATE_SOFTWARE_VERTEXPROCESSING, keep},
      {"no window", 0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, keep},
      {"unknown window", 0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(0x1234),
       D3DCREATE_SOFTWARE_VERTEXPROCESSING, keep},
      {"hardware vertex processing", 0, D3DDEVTYPE_HAL, window_, 0x40, keep},
      {"full screen", 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; }},
      {"two back buffers", 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 2; }},
      {"16-bit back buffer", 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }},
      {"depth format", 0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }},
  };
  for (const Case& c : cases) {
    // Built afresh for each row, otherwise one row's change would carry over and the next refusal
    // could have the wrong cause.
    D3DPRESENT_PARAMETERS params = ProgramParameters();
    c.spoil(params);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(c.adapter, c.type, c.window, c.behaviour, &params, &device),
              D3DERR_INVALIDCALL)
        << c.what;
    // Starts null and must still be null, so a refused call hands out no device.
    EXPECT_EQ(device, nullptr) << c.what;
  }
  // Null parameters need a call of their own, as the loop passes a real structure for every row.
  IDirect3DDevice9* device = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               nullptr, &device),
            D3DERR_INVALIDCALL);
  // The one object left is d3d_: none of the refused calls left a device or part of one behind.
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 1);
}

TEST_F(DeviceTest, ATypeMadeUnavailableIsNotAvailable) {
  window_ = MakeWindow(4, 4);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  // Availability is kept in the process registry and looked up on each CreateDevice, so this takes
  // effect although d3d_ already exists.
  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, false);
  D3DPRESENT_PARAMETERS params = ProgramParameters();
  IDirect3DDevice9* device = nullptr;
  // The arguments are valid here, which is why the answer is D3DERR_NOTAVAILABLE and not
  // D3DERR_INVALIDCALL. The availability check comes before Device::Create.
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params, &device),
            D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_REF, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params, &device),
            D3D_OK);
  device->Release();

  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_REF, false);
  // The variable still holds the released REF device; without this the null check below would fail
  // on the old pointer.
  device = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_REF, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params, &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);

  // Gives back both types at once, which the HAL device below relies on.
  platform_testing::ResetDirect3DControls();
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params, &device),
            D3D_OK);
  device->Release();
}

// Every object made on a device, released in each of a few orders.
TEST_F(DeviceTest, EveryReleaseOrderFreesEverything) {
  enum Object { kD3D, kDevice, kTexture, kLevel, kBuffer, kBackBuffer, kCount };
  // Each row lists all six objects once. The second is the reverse of creation; the others let go
  // of the device or the Direct3D object while things made from them are still held.
  const std::vector<std::vector<int>> orders = {
      {kD3D, kDevice, kTexture, kLevel, kBuffer, kBackBuffer},
      {kBackBuffer, kBuffer, kLevel, kTexture, kDevice, kD3D},
      {kDevice, kD3D, kBackBuffer, kTexture, kBuffer, kLevel},
      {kTexture, kD3D, kLevel, kDevice, kBackBuffer, kBuffer},
  };
  HWND window = MakeWindow(4, 4);
  for (const std::vector<int>& order : orders) {
    IUnknown* objects[kCount] = {};
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params = ProgramParameters();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &params, &device),
              D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    // Zero levels asks for the full chain: 4x4, 2x2 and 1x1. Level 1 therefore exists and can be
    // fetched below.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // 84 bytes hold three vertices at the stride of 28 used when the buffer is bound.
    ASSERT_EQ(device->CreateVertexBuffer(84, 0, 0x144, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Bound objects stay bound when their client lets go of them.
    ASSERT_EQ(device->SetTexture(3, texture), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 28), D3D_OK);
    objects[kD3D] = d3d;
    objects[kDevice] = device;
    objects[kTexture] = texture;
    objects[kLevel] = level;
    objects[kBuffer] = buffer;
    objects[kBackBuffer] = backBuffer;
    // The level counts on its texture: the first of the two to go leaves one.
    ULONG textureReferences = 2;
    for (int index : order) {
      const bool shared = index == kTexture || index == kLevel;
      // The decrement runs only for the texture and its level, giving 1 for whichever goes first
      // and 0 for the second. The others return 0 at once, even the device while its texture is
      // still held, because a client's count leaves out references held inside the library.
      EXPECT_EQ(objects[index]->Release(), shared ? --textureReferences : 0u);
    }
    // Checked after every order, so leftovers from one cannot hide in the next. It also covers the
    // texture and buffer still bound when the device went.
    EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
  }
}

TEST_F(DeviceTest, ATextureLevelSharesTheTexturesCount) {
  MakeDevice();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Creation gives 1 and GetSurfaceLevel makes it 2, so this is the third. The releases then count
  // down 2, 1, 0 whichever of the two interfaces they go through.
  EXPECT_EQ(texture->AddRef(), 3u);
  EXPECT_EQ(level->Release(), 2u);
  EXPECT_EQ(texture->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DeviceTest, BindingsHoldWithoutChangingTheClientsCount) {
  MakeDevice();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr),
            D3D_OK);
  ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
  // Taken after binding, as the figure to compare with once the client has let go.
  const int liveWhileBound = platform_testing::LiveDirect3DObjects();
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), liveWhileBound);

  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
  ASSERT_EQ(bound, texture);
  // GetTexture gave the client a new reference to a texture whose client count had already reached
  // 0, so the count went to 1 and now returns to 0. The binding keeps the texture alive
  // throughout.
  EXPECT_EQ(bound->Release(), 0u);
  ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
  // Asks only for a drop, so the test does not depend on how many live objects one texture
  // accounts for.
  EXPECT_LT(platform_testing::LiveDirect3DObjects(), liveWhileBound);
}

TEST_F(DeviceTest, ObjectsOfAnotherDeviceCannotBeBound) {
  MakeDevice();
  D3DPRESENT_PARAMETERS params = ProgramParameters();
  IDirect3DDevice9* other = nullptr;
  // Same Direct3D object and same window, so the owning device is what sets these resources apart.
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_REF, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params, &other),
            D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(other->CreateTexture(2, 2, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(other->CreateVertexBuffer(28, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  EXPECT_EQ(device_->SetTexture(0, texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetStreamSource(0, buffer, 0, 28), D3DERR_INVALIDCALL);
  // Null belongs to no device, so this call and the next are refused for their numbers: stream 1,
  // and stage 8 where the stages run from 0 to 7.
  EXPECT_EQ(device_->SetStreamSource(1, nullptr, 0, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  texture->Release();
  buffer->Release();
  other->Release();
}

TEST_F(DeviceTest, ADeviceToldItNeedsAResetSaysSoUntilReset) {
  MakeDevice();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  platform_testing::SetCooperativeLevel(device_, D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Asked twice because reading the state must not clear it; only Reset does.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Present answers D3DERR_DEVICELOST even when TestCooperativeLevel says D3DERR_DEVICENOTRESET,
  // so a client has to ask the latter to learn whether a reset can work.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, ALostDeviceCannotBeResetYet) {
  MakeDevice();
  platform_testing::SetCooperativeLevel(device_, D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Reset(&params_), D3DERR_DEVICELOST);
  // Moves the device from lost to ready for reset, the step that lets the same Reset call succeed.
  platform_testing::SetCooperativeLevel(device_, D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Reset(&params_), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(DeviceTest, AFailingResetLeavesTheDeviceNeedingAReset) {
  MakeDevice();
  platform_testing::SetResetSucceeds(device_, false);
  EXPECT_EQ(device_->Reset(&params_), D3DERR_DEVICELOST);
  // The device was healthy before the failed Reset. It ends up as not reset, not as lost, so
  // trying again is allowed.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  platform_testing::SetResetSucceeds(device_, true);
  EXPECT_EQ(device_->Reset(&params_), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(DeviceTest, ControlsOnAReleasedDeviceDoNothing) {
  MakeDevice();
  // Kept only as a value to pass to the controls; the object behind it is gone after the Release.
  IDirect3DDevice9* gone = device_;
  device_->Release();
  device_ = nullptr;
  platform_testing::SetCooperativeLevel(gone, D3DERR_DEVICELOST);
  platform_testing::SetResetSucceeds(gone, false);
  // The remaining object is d3d_, so the calls on the old pointer neither revived nor created
  // anything.
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 1);
}

TEST_F(DeviceTest, PresentLeavesTheBackBufferAsDrawn) {
  MakeDevice(3, 2);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y) {
    // Pitch is in bytes and the pointer steps in 4-byte pixels, hence the division. With a pitch
    // of 12, row 1 would start 3 pixels on.
    const auto* row = static_cast<const std::uint32_t*>(locked.pBits) + y * locked.Pitch / 4;
    EXPECT_THAT(std::vector<std::uint32_t>(row, row + 3), ::testing::Each(0xFF102030u));
  }
  back->UnlockRect();
  back->Release();
  // A source rectangle is refused even when it lies inside the 3x2 back buffer.
  const RECT part{0, 0, 1, 1};
  EXPECT_EQ(device_->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9::testing
