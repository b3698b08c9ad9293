// The fast device holds a scene's draws back and shades each pixel once, for the
// triangle whose colour it keeps. Whatever comes between the draws, the frame and
// its depths are those of the reference device, which draws each at once.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "d3d9/device.h"
#include "d3d9/testing/device_test_support.h"
#include "d3d9/texture.h"

namespace d3d9::testing {
namespace {

constexpr int kSize = 16;

struct ScreenVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Texel (x, y) of the patterned 8 x 8 texture, plus `shift` in every channel.
std::uint32_t Pattern(int x, int y, int shift) {
  const auto channel = [&](int value) { return static_cast<std::uint32_t>((value + shift) & 0xFF); };
  return 0xFF000000u | channel(x * 37) << 16 | channel(y * 29) << 8 | channel((x ^ y) * 53);
}

// The same texels worked out when read, as the loader leaves a large picture's top level.
class PatternSource final : public pipeline::TexelSource {
 public:
  std::uint32_t Texel32(int x, int y) const noexcept override { return Pattern(x, y, 0); }
  bool Fill(std::uint8_t* bits, std::size_t pitch) const noexcept override {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint32_t word = Pattern(x, y, 0);
        std::memcpy(bits + y * pitch + x * 4, &word, 4);
      }
    }
    return true;
  }
};

// What a scene does on a device, given its texture.
using Scene = std::function<void(IDirect3DDevice9& device, IDirect3DTexture9& texture)>;

class DeferredDrawsTest : public DeviceTest {
 protected:
  // The back buffer's and the depth buffer's bytes after `scene` ran on a device of
  // `type`, with bilinear filtering of the patterned texture, stored or worked out.
  std::vector<std::uint8_t> Frame(D3DDEVTYPE type, bool workedOut, const Scene& scene) {
    MakeDevice(kSize, kSize, type);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr),
              D3D_OK);
    if (workedOut) {
      dynamic_cast<Texture*>(texture)->DeferTopLevel(std::make_unique<PatternSource>());
    } else {
      WriteTexture(*texture, 0);
    }
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetFVF(kScreenFvf);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    scene(*device_, *texture);
    EXPECT_EQ(device_->EndScene(), D3D_OK);

    std::vector<std::uint8_t> bytes;
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < kSize; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
      bytes.insert(bytes.end(), row, row + 4 * kSize);
    }
    back->UnlockRect();
    back->Release();
    const Surface* depth = dynamic_cast<Device*>(device_)->DepthBuffer();
    for (int y = 0; y < kSize; ++y) {
      const std::uint8_t* row = depth->Bits() + y * depth->Pitch();
      bytes.insert(bytes.end(), row, row + 2 * kSize);
    }
    texture->Release();
    device_->Release();
    device_ = nullptr;
    d3d_->Release();
    d3d_ = nullptr;
    return bytes;
  }

  static void WriteTexture(IDirect3DTexture9& texture, int shift) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture.LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint32_t word = Pattern(x, y, shift);
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &word,
                    4);
      }
    }
    texture.UnlockRect(0);
  }
};

// Binds `count` screen vertices as stream 0.
void BindVertices(IDirect3DDevice9& device, const ScreenVertex* vertices, UINT count) {
  const UINT bytes = count * sizeof(ScreenVertex);
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device.CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer,
                                      nullptr),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices, bytes);
  buffer->Unlock();
  device.SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
  buffer->Release();  // the device holds it while bound
}

// A quad over x0..x1 and y0..y1 at depth z, showing the texture's u0..u1 across it.
void DrawQuad(IDirect3DDevice9& device, float x0, float y0, float x1, float y1, float z,
              float u0 = 0, float u1 = 1) {
  const ScreenVertex quad[4] = {{x0, y1, z, 1, 0xFFFFFFFF, u0, 1},
                                {x0, y0, z, 1, 0xFFFFFFFF, u0, 0},
                                {x1, y1, z, 1, 0xFFFFFFFF, u1, 1},
                                {x1, y0, z, 1, 0xFFFFFFFF, u1, 0}};
  BindVertices(device, quad, 4);
  EXPECT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
}

TEST_F(DeferredDrawsTest, EveryScenesPixelsAndDepthsAreTheReferenceDevices) {
  struct Case {
    const char* name;
    Scene scene;
  };
  const Case cases[] = {
      {"a quad over most of another",
       [](auto& d, auto&) {
         DrawQuad(d, 0, 0, 16, 16, 0.9f);
         DrawQuad(d, 1.5f, 2, 15, 14.5f, 0.5f, 0.25f, 0.75f);
       }},
      {"a quad behind another, seen only around it",
       [](auto& d, auto&) {
         DrawQuad(d, 3, 3, 12, 12, 0.2f);
         DrawQuad(d, 0, 0, 16, 16, 0.7f, 1, 0);
       }},
      {"a quad drawn over regardless of depth",
       [](auto& d, auto&) {
         DrawQuad(d, 0, 0, 16, 16, 0.2f);
         d.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
         DrawQuad(d, 4, 0, 10, 16, 0.9f, 0.5f, 1);
         d.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
         d.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
         DrawQuad(d, 0, 6, 16, 9, 0.1f);
       }},
      {"a draw only the reference pixels cover, between two held back",
       [](auto& d, auto&) {
         DrawQuad(d, 0, 0, 16, 16, 0.5f);
         d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
         DrawQuad(d, 2, 2, 14, 14, 0.4f, 1, 0);
         d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
         DrawQuad(d, 5, 0, 8, 16, 0.3f, 0.3f, 0.6f);
       }},
      {"the texture written between two draws",
       [](auto& d, auto& texture) {
         DrawQuad(d, 0, 0, 16, 8, 0.5f);
         WriteTexture(texture, 100);
         DrawQuad(d, 0, 6, 16, 16, 0.4f);
       }},
      {"a clear between two draws",
       [](auto& d, auto&) {
         DrawQuad(d, 0, 0, 16, 16, 0.5f);
         const D3DRECT middle{4, 4, 12, 12};
         // Behind the first quad, which the second then shows through only there.
         d.Clear(1, &middle, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 0.6f, 0);
         DrawQuad(d, 0, 0, 16, 16, 0.55f, 1, 0);
       }},
      {"the back buffer locked between two draws",
       [](auto& d, auto&) {
         DrawQuad(d, 0, 0, 16, 16, 0.5f);
         IDirect3DSurface9* back = nullptr;
         ASSERT_EQ(d.GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
         D3DLOCKED_RECT locked{};
         ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
         // The first quad is there to be read, and what is written over it stays.
         std::memset(static_cast<std::uint8_t*>(locked.pBits) + 3 * locked.Pitch,
                     static_cast<const std::uint8_t*>(locked.pBits)[4 * 7] ^ 0x5A, 4 * kSize);
         back->UnlockRect();
         back->Release();
         DrawQuad(d, 6, 0, 10, 16, 0.4f);
       }},
  };
  for (const bool workedOut : {false, true}) {
    for (const Case& c : cases) {
      const auto reference = Frame(D3DDEVTYPE_REF, workedOut, c.scene);
      const auto fast = Frame(D3DDEVTYPE_HAL, workedOut, c.scene);
      EXPECT_TRUE(fast == reference) << c.name << (workedOut ? ", worked out" : ", stored");
    }
  }
}

// Two triangles of one list overlap; the pixel takes the colour of the one drawn
// last that passed the depth test, not of the draw's last triangle.
TEST_F(DeferredDrawsTest, TrianglesOfOneDrawOverlappingKeepTheirOrder) {
  const Scene scene = [](IDirect3DDevice9& d, IDirect3DTexture9&) {
    const ScreenVertex triangles[6] = {
        {0, 0, 0.3f, 1, 0xFFFFFFFF, 0, 0},    {16, 0, 0.3f, 1, 0xFFFFFFFF, 1, 0},
        {0, 16, 0.3f, 1, 0xFFFFFFFF, 0, 1},   {16, 16, 0.6f, 1, 0xFFFFFFFF, 1, 1},
        {0, 16, 0.6f, 1, 0xFFFFFFFF, 0.5f, 1}, {16, 0, 0.1f, 1, 0xFFFFFFFF, 1, 0.5f}};
    BindVertices(d, triangles, 6);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  };
  EXPECT_TRUE(Frame(D3DDEVTYPE_HAL, false, scene) == Frame(D3DDEVTYPE_REF, false, scene));
}

}  // namespace
}  // namespace d3d9::testing
