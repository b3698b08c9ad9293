// The states a device starts with, keeps, refuses, and goes back to on Reset.
#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "d3d9/testing/device_test_support.h"

namespace d3d9::testing {
namespace {

// One expected value for one stage. Stages differ in their defaults, so the table samples stage 0,
// its neighbour and some later ones instead of assuming that they are alike.
struct StageDefault {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE type;
  DWORD value;
};

// The platform's documented defaults, written out rather than read from the code.
const StageDefault kStageDefaults[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {7, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {5, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {0, D3DTSS_TEXCOORDINDEX, 0},
    {1, D3DTSS_TEXCOORDINDEX, 1},
    {6, D3DTSS_TEXCOORDINDEX, 6},
    {1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {0, D3DTSS_BUMPENVMAT00, 0},
    {0, D3DTSS_BUMPENVMAT11, 0},
    {0, D3DTSS_BUMPENVLSCALE, 0},
    {0, D3DTSS_BUMPENVLOFFSET, 0},
};

// These hold for every sampler, so ExpectDefaults runs the whole table once for each of the eight.
const std::pair<D3DSAMPLERSTATETYPE, DWORD> kSamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
};

const std::pair<D3DRENDERSTATETYPE, DWORD> kRenderDefaults[] = {
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZENABLE, D3DZB_TRUE},  // the program's device has an automatic depth buffer
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ZWRITEENABLE, TRUE},
};

// Includes the first and last texture transform, so both ends of that range are exercised by
// setting as well as by reading.
const D3DTRANSFORMSTATETYPE kTransforms[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION,
                                             D3DTS_TEXTURE0, D3DTS_TEXTURE1, D3DTS_TEXTURE7};

// Fixture built on a pair of opposites: SetEverything moves the device away from its defaults and
// ExpectDefaults checks that it is back at them. The second also serves after refused calls, to
// show that they left no trace.
class DeviceStateTest : public DeviceTest {
 protected:
  void ExpectDefaults() {
    for (const auto& [state, value] : kRenderDefaults) {
      // Starts from a value that no default has, so a getter that reports success without writing
      // anything is caught.
      DWORD got = 0xdead;
      ASSERT_EQ(device_->GetRenderState(state, &got), D3D_OK);
      EXPECT_EQ(got, value) << "render state " << state;
    }
    for (DWORD sampler = 0; sampler < 8; ++sampler) {
      for (const auto& [type, value] : kSamplerDefaults) {
        DWORD got = 0xdead;
        ASSERT_EQ(device_->GetSamplerState(sampler, type, &got), D3D_OK);
        EXPECT_EQ(got, value) << "sampler " << sampler << " state " << type;
      }
    }
    for (const StageDefault& d : kStageDefaults) {
      DWORD got = 0xdead;
      ASSERT_EQ(device_->GetTextureStageState(d.stage, d.type, &got), D3D_OK);
      EXPECT_EQ(got, d.value) << "stage " << d.stage << " state " << d.type;
    }
    for (D3DTRANSFORMSTATETYPE transform : kTransforms) {
      // Starts as all zeros, so a matrix that was not written fails on its diagonal.
      D3DMATRIX m{};
      ASSERT_EQ(device_->GetTransform(transform, &m), D3D_OK);
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f) << transform;
      }
    }
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    // Compared with params_, which must therefore hold the real size of the back buffer and not
    // the zeros that ask for the window's size.
    EXPECT_EQ(viewport.Width, params_.BackBufferWidth);
    EXPECT_EQ(viewport.Height, params_.BackBufferHeight);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    for (DWORD stage = 0; stage < 8; ++stage) {
      // A non-null marker that is never dereferenced: the getter has to overwrite it with null for
      // an unbound stage.
      IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
      ASSERT_EQ(device_->GetTexture(stage, &texture), D3D_OK);
      EXPECT_EQ(texture, nullptr) << "stage " << stage;
    }
  }

  // Moves every kept state away from its default, the way the program's frame does.
  void SetEverything(IDirect3DBaseTexture9* texture, IDirect3DVertexBuffer9* buffer) {
    // Floating-point states travel as their bit patterns. Converting 0.2f to DWORD by value would
    // give 0, which is the default and would prove nothing.
    const DWORD point2 = std::bit_cast<DWORD>(0.2f);
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    ASSERT_EQ(device_->SetSamplerState(7, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, point2), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX,
                                            D3DTSS_TCI_CAMERASPACEPOSITION | 1),
              D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2),
              D3D_OK);
    D3DMATRIX m{};
    // A diagonal of 2 and one translation element make the matrix differ from the identity in both
    // kinds of place.
    m._11 = m._22 = m._33 = m._44 = 2;
    m._43 = 620;
    for (D3DTRANSFORMSTATETYPE transform : kTransforms) {
      ASSERT_EQ(device_->SetTransform(transform, &m), D3D_OK);
    }
    // Ends at column and row 3, so the target must be at least 3 x 3 for this viewport to be
    // accepted.
    const D3DVIEWPORT9 viewport{1, 1, 2, 2, 0.25f, 0.5f};
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device_->SetTexture(2, texture), D3D_OK);
    // A position and two pairs of texture coordinates, 12 + 16 = 28 bytes, which matches the
    // stride of the stream bound next.
    ASSERT_EQ(device_->SetFVF(0x202), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, 28), D3D_OK);
  }
};

TEST_F(DeviceStateTest, ANewDeviceHasThePlatformDefaults) {
  // Width and height differ so that a default viewport with the two swapped would fail.
  MakeDevice(6, 4);
  ExpectDefaults();
}

TEST_F(DeviceStateTest, WithoutADepthBufferDepthTestingStartsOff) {
  // The device is created by hand here, because the depth buffer has to be turned off in the
  // parameters before CreateDevice sees them.
  window_ = MakeWindow(4, 4);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  params_ = ProgramParameters();
  params_.EnableAutoDepthStencil = FALSE;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &params_, &device_),
            D3D_OK);
  DWORD zEnable = 0xdead;
  ASSERT_EQ(device_->GetRenderState(D3DRS_ZENABLE, &zEnable), D3D_OK);
  EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_FALSE));
  // With no depth buffer to write to, asking to clear it is an error and not a silent success.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStateTest, StatesKeepWhatWasSet) {
  MakeDevice();
  // A negative fraction has its sign, exponent and mantissa bits all in use, so any numeric
  // conversion on the way in or out would alter the pattern.
  const DWORD bits = std::bit_cast<DWORD>(-0.41f);
  ASSERT_EQ(device_->SetTextureStageState(3, D3DTSS_BUMPENVMAT10, bits), D3D_OK);
  DWORD got = 0;
  ASSERT_EQ(device_->GetTextureStageState(3, D3DTSS_BUMPENVMAT10, &got), D3D_OK);
  EXPECT_EQ(got, bits);
  ASSERT_EQ(device_->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP), D3D_OK);
  ASSERT_EQ(device_->GetSamplerState(1, D3DSAMP_ADDRESSV, &got), D3D_OK);
  EXPECT_EQ(got, static_cast<DWORD>(D3DTADDRESS_CLAMP));
  // Sampler 0 must still wrap after sampler 1 was set to clamp, which shows that each sampler has
  // its own storage.
  ASSERT_EQ(device_->GetSamplerState(0, D3DSAMP_ADDRESSV, &got), D3D_OK);
  EXPECT_EQ(got, static_cast<DWORD>(D3DTADDRESS_WRAP));
  D3DMATRIX set{};
  // Sixteen different values, such as 9.5 at row 2 and column 1, expose a transposed or partial
  // copy. All are exact in a float, so the bytes can be compared directly.
  for (int i = 0; i < 16; ++i) set.m[i / 4][i % 4] = static_cast<float>(i) + 0.5f;
  ASSERT_EQ(device_->SetTransform(D3DTS_TEXTURE1, &set), D3D_OK);
  D3DMATRIX back{};
  ASSERT_EQ(device_->GetTransform(D3DTS_TEXTURE1, &back), D3D_OK);
  EXPECT_EQ(std::memcmp(&set, &back, sizeof set), 0);
}

TEST_F(DeviceStateTest, RefusesStatesAndValuesItDoesNotImplement) {
  MakeDevice(4, 4);
  DWORD value = 0;
  // A state outside the four that are kept is refused both when set and when read, since there is
  // no slot for it.
  EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(27), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(27), &value),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderState(D3DRS_CULLMODE, 4), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, 2), D3DERR_INVALIDCALL);  // w-buffering
  EXPECT_EQ(device_->SetSamplerState(8, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetSamplerState(0, D3DSAMP_ADDRESSU, 2), D3DERR_INVALIDCALL);  // mirror
  // One above D3DTEXF_LINEAR, the highest filter that is accepted.
  EXPECT_EQ(device_->SetSamplerState(0, D3DSAMP_MAGFILTER, 3), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, 7), D3DERR_INVALIDCALL);
  // Coordinate sets run from 0 to 7, one for each stage, so 8 is the first one refused.
  EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 8), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(1), nullptr), D3DERR_INVALIDCALL);
  // The same transform is tried again with a real matrix, so the refusal cannot be put down to the
  // null pointer.
  D3DMATRIX m{};
  EXPECT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(1), &m), D3DERR_INVALIDCALL);
  // The address is made up, so the call has to refuse a non-null shader without looking inside it.
  // Null, which selects the fixed-function path, is accepted.
  EXPECT_EQ(device_->SetVertexShader(reinterpret_cast<IDirect3DVertexShader9*>(8)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
  // Its right edge is 1 + 4 = 5 on a target 4 pixels wide. The other two fail for a width of zero
  // and for a minimum depth above the maximum.
  const D3DVIEWPORT9 tooWide{1, 0, 4, 4, 0, 1};
  const D3DVIEWPORT9 empty{0, 0, 0, 4, 0, 1};
  const D3DVIEWPORT9 depthReversed{0, 0, 4, 4, 0.75f, 0.25f};
  EXPECT_EQ(device_->SetViewport(&tooWide), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetViewport(&empty), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetViewport(&depthReversed), D3DERR_INVALIDCALL);
  // Nothing refused changed anything.
  ExpectDefaults();
}

TEST_F(DeviceStateTest, ResetPutsEveryStateBackAndUnbindsEverything) {
  MakeDevice(4, 4);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr),
            D3D_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  // Room for four vertices of 28 bytes, enough for the strip of two tried after the reset, so its
  // size cannot be what stops that draw.
  ASSERT_EQ(device_->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, 0x202, D3DPOOL_MANAGED, &buffer,
                                        nullptr),
            D3D_OK);
  SetEverything(texture, buffer);
  // The scene is left open on purpose, so that Reset has one to end.
  ASSERT_EQ(device_->BeginScene(), D3D_OK);

  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  ExpectDefaults();
  // The scene ended with the reset, and the stream was unbound: nothing to draw.
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  // A new scene and the vertex format are put in place again, which leaves the unbound stream as
  // the reason for the draw to fail.
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetFVF(0x202), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);

  // Only the client's own references are left.
  EXPECT_EQ(texture->Release(), 0u);
  // Release returns the references that remain, so 0 proves that the device let go of what
  // SetEverything bound.
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(DeviceStateTest, ManagedResourcesKeepTheirContentsAcrossReset) {
  MakeDevice(4, 4);
  IDirect3DTexture9* texture = nullptr;
  // Zero levels asks for the full chain: 4 x 2, 2 x 1 and 1 x 1, hence the three levels in the
  // loops below.
  ASSERT_EQ(device_->CreateTexture(4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr),
            D3D_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  // The first three values mark the first texel of one level each, so levels that were mixed up
  // would show. All four together fill the 16-byte vertex buffer.
  const std::uint32_t texels[] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, &texels[level], 4);
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
  }
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, texels, sizeof texels);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);

  // Puts the device into the state in which it waits for Reset, so the contents are tested across
  // a recovery and not just a voluntary reset.
  platform_testing::SetCooperativeLevel(device_, D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);

  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    std::uint32_t texel = 0;
    std::memcpy(&texel, locked.pBits, 4);
    EXPECT_EQ(texel, texels[level]) << "level " << level;
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
  }
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(data, texels, sizeof texels), 0);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  texture->Release();
  buffer->Release();
}

TEST_F(DeviceStateTest, ResetRecreatesTheBuffersAtTheWindowsSize) {
  MakeDevice(4, 4);
  // Fills the old buffer with white, so that pixels carried over could not pass for the zero
  // expected at the end.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  // The old surface is kept referenced until the end. Otherwise its memory could be freed and
  // reused at the same address, and comparing the two pointers would mean nothing.
  IDirect3DSurface9* before = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &before), D3D_OK);
  D3DPRESENT_PARAMETERS again = ProgramParameters();  // sizes 0: from the client area
  ASSERT_EQ(device_->Reset(&again), D3D_OK);
  // Reset writes the size it chose back into the caller's parameters, replacing the zeros.
  EXPECT_EQ(again.BackBufferWidth, 4u);
  EXPECT_EQ(again.BackBufferHeight, 4u);
  IDirect3DSurface9* after = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &after), D3D_OK);
  EXPECT_NE(after, before);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(after->LockRect(&locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(*static_cast<const std::uint32_t*>(locked.pBits), 0u);  // a new, cleared buffer
  after->UnlockRect();
  after->Release();
  before->Release();
}

}  // namespace
}  // namespace d3d9::testing
