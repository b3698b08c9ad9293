// Scenes, clears and the checks DrawPrimitive makes before the pipeline runs.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "d3d9/device.h"
#include "d3d9/testing/device_test_support.h"

namespace d3d9::testing {
namespace {

// The program's background vertex: x, y, z, rhw, diffuse, u, v.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
// The flags have to describe ScreenVertex field by field in memory order: transformed position
// with rhw, then the diffuse colour, then one pair of texture coordinates.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Four floats, one DWORD and two floats make 16 + 4 + 8 = 28 bytes. Padding would shift the
// vertices away from what the vertex format says, so the size is pinned here.
static_assert(sizeof(ScreenVertex) == 28);

// Fixture that checks drawing by its results: it fills stream 0 from plain arrays and reads single
// colour and depth values back. The device comes from MakeDevice, so each test calls that before
// any helper here.
class DrawTest : public DeviceTest {
 protected:
  // Goes through the public interface, as a client would: it takes the back buffer, locks all of
  // it and copies one 32-bit pixel out. The coordinates are not checked against the target, and
  // the reference from GetBackBuffer is given back before returning.
  std::uint32_t BackBufferPixel(int x, int y) {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    std::uint32_t pixel = 0;
    // Rows are Pitch bytes apart, which need not equal 4 * width, so y is scaled by the pitch and
    // only x by the pixel size.
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x,
                4);
    back->UnlockRect();
    back->Release();
    return pixel;
  }

  // Reads the depth surface's memory directly by casting the interface to the concrete Device.
  // Values are taken as 16 bits each, so x advances by 2 bytes. The device must have been made
  // with a depth buffer.
  std::uint16_t DepthAt(int x, int y) {
    const Surface* depth = dynamic_cast<Device*>(device_)->DepthBuffer();
    std::uint16_t value = 0;
    std::memcpy(&value, depth->Bits() + y * depth->Pitch() + 2 * x, 2);
    return value;
  }

  // A vertex buffer holding these bytes, bound as stream 0 with that stride.
  IDirect3DVertexBuffer9* BindStream(const void* bytes, UINT size, UINT stride) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer,
                                          nullptr),
              D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, bytes, size);
    buffer->Unlock();
    EXPECT_EQ(device_->SetStreamSource(0, buffer, 0, stride), D3D_OK);
    buffer->Release();  // the device holds it while bound
    // No reference goes with the returned pointer, so a caller may use it only until stream 0 is
    // bound to something else.
    return buffer;
  }

  // A pre-transformed triangle over the whole 4 x 4 target in `diffuse`, bound as
  // stream 0 with the screen-vertex format.
  void BindCoveringTriangle(D3DCOLOR diffuse) {
    // The long edge runs along x + y = 11, while the far corner of a 4 x 4 target has x + y = 8,
    // so every pixel is inside. With y pointing down, the corners run clockwise, which the default
    // counter-clockwise culling lets through.
    const ScreenVertex triangle[3] = {{-1, -1, 0.5f, 1, diffuse, 0, 0},
                                      {12, -1, 0.5f, 1, diffuse, 0, 0},
                                      {-1, 12, 0.5f, 1, diffuse, 0, 0}};
    BindStream(triangle, sizeof triangle, sizeof(ScreenVertex));
    ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
  }
};

TEST_F(DrawTest, ScenesDoNotNestAndDrawingNeedsOne) {
  MakeDevice(4, 4);
  // Zeroed vertices are enough, because this test looks at return codes and not at pixels. Four of
  // them are what a strip of two triangles needs, so a refused draw is down to the scene and not
  // the stream.
  const ScreenVertex quad[4] = {};
  BindStream(quad, sizeof quad, sizeof(ScreenVertex));
  ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // The refused second call must leave the first scene open, which the draw after it proves.
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, ClearStoresTheColourAndRoundedDepth) {
  // Unequal sides make swapped coordinates or a wrong pitch show, and (2, 1) is the last pixel of
  // the target.
  MakeDevice(3, 2);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
            D3D_OK);
  EXPECT_EQ(BackBufferPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(BackBufferPixel(2, 1), 0xFF000000u);
  EXPECT_EQ(DepthAt(0, 0), 65535);
  EXPECT_EQ(DepthAt(2, 1), 65535);
  struct Case {
    float z;
    std::uint16_t stored;  // round(z * 65535)
  };
  // The middle cases tell rounding from truncation: 0.5 * 65535 = 32767.5 is stored as 32768 and
  // 0.25 * 65535 = 16383.75 as 16384, where truncating would give 32767 and 16383.
  for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 32768}, Case{0.25f, 16384}, Case{1.0f, 65535}}) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, c.z, 0), D3D_OK);
    EXPECT_EQ(DepthAt(1, 1), c.stored) << c.z;
  }
  EXPECT_EQ(BackBufferPixel(1, 0), 0xFF000000u);  // a depth clear leaves the colour
  // The depth argument is 0 here although only the colour is cleared, so a clear that ignored the
  // flags would turn the stored 65535 into 0.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00C08040, 0.0f, 0), D3D_OK);
  EXPECT_EQ(BackBufferPixel(1, 0), 0x00C08040u);
  EXPECT_EQ(DepthAt(1, 1), 65535);  // and a colour clear the depth
}

TEST_F(DrawTest, ClearStaysInsideTheRectanglesAndTheViewport) {
  MakeDevice(4, 4);
  // Clears the whole target while the viewport still covers it, so that later any pixel outside
  // the smaller viewport must still read 0.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  // Starts at (1, 0) and is 3 wide and 3 high, so it covers columns 1 to 3 and rows 0 to 2.
  const D3DVIEWPORT9 viewport{1, 0, 3, 3, 0, 1};
  ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
  // Right and bottom edges are exclusive: the first rectangle ends with column 1 and row 1. Both
  // reach outside the target, so clipping is tested along with the viewport.
  const D3DRECT rects[] = {{-5, -5, 2, 2}, {3, 3, 9, 9}};
  ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
  // Only (1,0) and (1,1) are in both the first rectangle and the viewport; the
  // second rectangle's one pixel (3,3) lies below the viewport.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool cleared = x == 1 && y <= 1;
      EXPECT_EQ(BackBufferPixel(x, y), cleared ? 0x00FF0000u : 0u) << x << "," << y;
    }
  }
  // Without rectangles the clear fills the viewport, not the target: (3, 2) is its last pixel, and
  // (0, 0) and (3, 3) lie just outside it.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0), D3D_OK);
  EXPECT_EQ(BackBufferPixel(0, 0), 0u);
  EXPECT_EQ(BackBufferPixel(3, 2), 0x0000FF00u);
  EXPECT_EQ(BackBufferPixel(3, 3), 0u);
}

TEST_F(DrawTest, ClearRefusesWhatTheBuffersCannotTake) {
  MakeDevice(4, 4);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
  // NaN compares false with both ends of the range, so a test for z < 0 or z > 1 alone would
  // accept it.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, std::nanf(""), 0),
            D3DERR_INVALIDCALL);
  // A count of one with no array to read it from is refused before any rectangle is touched.
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, RefusesDrawsTheStreamCannotFeed) {
  MakeDevice(4, 4);
  ScreenVertex quad[4] = {};
  // The buffer is 4 * 28 = 112 bytes, and the limits in the cases below follow from that size.
  IDirect3DVertexBuffer9* buffer = BindStream(quad, sizeof quad, sizeof(ScreenVertex));
  ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  struct Case {
    const char* what;
    D3DPRIMITIVETYPE type;
    UINT start, count;
    HRESULT expected;
  };
  // A strip of n triangles needs n + 2 vertices and a list 3n, counted from the start vertex. Two
  // rows guard the arithmetic: 0xFFFFFFFF + 3 and 3 * 0x55555556 both wrap to 2 in 32 bits, which
  // would seem to fit in four vertices.
  const Case cases[] = {
      {"strip of 2 from 4 vertices", D3DPT_TRIANGLESTRIP, 0, 2, D3D_OK},
      {"strip of 3 needs 5", D3DPT_TRIANGLESTRIP, 0, 3, D3DERR_INVALIDCALL},
      {"strip of 2 from vertex 1", D3DPT_TRIANGLESTRIP, 1, 2, D3DERR_INVALIDCALL},
      {"list of 1 from vertex 1", D3DPT_TRIANGLELIST, 1, 1, D3D_OK},
      {"list of 1 from vertex 2", D3DPT_TRIANGLELIST, 2, 1, D3DERR_INVALIDCALL},
      {"list of 2 needs 6", D3DPT_TRIANGLELIST, 0, 2, D3DERR_INVALIDCALL},
      {"start past the end", D3DPT_TRIANGLELIST, 0xFFFFFFFFu, 1, D3DERR_INVALIDCALL},
      {"a count that would wrap", D3DPT_TRIANGLELIST, 0, 0x55555556u, D3DERR_INVALIDCALL},
      {"points", static_cast<D3DPRIMITIVETYPE>(1), 0, 1, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device_->DrawPrimitive(c.type, c.start, c.count), c.expected) << c.what;
  }

  // Binding a stride shorter than the 28-byte vertex succeeds, and the draw is what refuses it.
  // The bytes themselves would suffice, 2 * 24 + 28 = 76 of 112, so the stride alone is at fault.
  ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, 24), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "stride";
  // Three vertices from offset 29 end at 29 + 84 = 113, one byte past the buffer; an offset of 28
  // would just fit.
  ASSERT_EQ(device_->SetStreamSource(0, buffer, 29, 28), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "offset";
  ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, 28), D3D_OK);
  ASSERT_EQ(device_->SetFVF(kScreenFvf | 0x010), D3D_OK);  // normals: not read here
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "format";
  // The good format goes back first, so that the missing stream is the one reason left for the
  // next refusal. Unbinding drops the device's hold, and buffer must not be used afterwards.
  ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream";
  ASSERT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(DrawTest, TheLastVertexNeedsOnlyItsFormatsBytes) {
  MakeDevice(4, 4);
  // Three vertices at a stride of 32: 32 + 32 + 28 bytes.
  std::uint8_t bytes[92] = {};
  BindStream(bytes, sizeof bytes, 32);
  ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  // A strip of one from vertex 1 reaches vertex 3, which would begin at byte 96 of a 92-byte
  // buffer.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(DrawTest, ADrawReachesTheBackBufferThroughTheDeviceState) {
  MakeDevice(4, 4);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
            D3D_OK);
  BindCoveringTriangle(0xFFFF0000);
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  // By default stage 0 multiplies the texture with the current colour, and with no texture bound
  // that gives black. Selecting the second argument, which defaults to the current colour, lets
  // the diffuse red through.
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  // The top byte is masked off, so the test makes no claim about the alpha a draw leaves.
  EXPECT_EQ(BackBufferPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(BackBufferPixel(3, 3) & 0xFFFFFF, 0xFF0000u);
  // The triangle's depth of 0.5 replaced the cleared 65535, so the draw wrote depth as well as
  // colour.
  EXPECT_EQ(DepthAt(2, 1), 32768);
}

// Each render and stage value the device takes reaches the pipeline as the
// value it names: a clockwise red triangle at depth 0.5 over depths below, at and
// above it tells every depth function and cull mode apart.
TEST_F(DrawTest, StatesReachThePipelineAsTheyRead) {
  struct Case {
    const char* name;
    D3DRENDERSTATETYPE state;
    DWORD value;
    bool drawnOver[3];  // cleared depth 0.25, 0.5, 1
  };
  // The cull rows run under the less-or-equal test, so they too fail over depth 0.25. Over 0.5 and
  // 1 the winding decides, and culling clockwise removes the triangle everywhere.
  const Case cases[] = {
      {"never", D3DRS_ZFUNC, D3DCMP_NEVER, {false, false, false}},
      {"less", D3DRS_ZFUNC, D3DCMP_LESS, {false, false, true}},
      {"equal", D3DRS_ZFUNC, D3DCMP_EQUAL, {false, true, false}},
      {"less or equal", D3DRS_ZFUNC, D3DCMP_LESSEQUAL, {false, true, true}},
      {"greater", D3DRS_ZFUNC, D3DCMP_GREATER, {true, false, false}},
      {"not equal", D3DRS_ZFUNC, D3DCMP_NOTEQUAL, {true, false, true}},
      {"greater or equal", D3DRS_ZFUNC, D3DCMP_GREATEREQUAL, {true, true, false}},
      {"always", D3DRS_ZFUNC, D3DCMP_ALWAYS, {true, true, true}},
      {"cull none", D3DRS_CULLMODE, D3DCULL_NONE, {false, true, true}},
      {"cull clockwise", D3DRS_CULLMODE, D3DCULL_CW, {false, false, false}},
      {"cull counter-clockwise", D3DRS_CULLMODE, D3DCULL_CCW, {false, true, true}},
  };
  const float clears[] = {0.25f, 0.5f, 1.0f};
  MakeDevice(4, 4);
  BindCoveringTriangle(0xFFFF0000);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
  for (const Case& c : cases) {
    // Both states return to a fixed base before the case sets its own, so that no row depends on
    // the one before it. The case's state has to come last or the base would overwrite it.
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(c.state, c.value), D3D_OK) << c.name;
    for (int i = 0; i < 3; ++i) {
      // Each round needs a fresh clear, because a draw that passes leaves its own colour and depth
      // behind. Black afterwards means that the triangle was rejected.
      ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000,
                               clears[i], 0),
                D3D_OK);
      ASSERT_EQ(device_->BeginScene(), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
      ASSERT_EQ(device_->EndScene(), D3D_OK);
      EXPECT_EQ(BackBufferPixel(1, 1) & 0xFFFFFF, c.drawnOver[i] ? 0xFF0000u : 0u)
          << c.name << " over " << clears[i];
    }
  }
}

// The stage operations and arguments, on a stage without a texture (which
// samples black) and a diffuse colour of 0x80 red.
TEST_F(DrawTest, StageOperationsReachThePipelineAsTheyRead) {
  struct Case {
    const char* name;
    DWORD op, arg1, arg2;
    std::uint32_t expected;
  };
  // Each selecting row pairs a red argument with the black texture, so taking the wrong one swaps
  // 0x800000 and 0. A disabled first stage passes the diffuse colour on, and the product 64.25 is
  // stored as 64, or 0x40.
  const Case cases[] = {
      {"disable", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_TEXTURE, 0x800000},
      {"first: diffuse", D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, 0x800000},
      {"first: texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x000000},
      {"second: current", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, 0x800000},
      {"second: texture", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, 0x000000},
      {"modulate", D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, 0x400000},  // 128 * 128 / 255
  };
  MakeDevice(4, 4);
  BindCoveringTriangle(0xFF800000);
  for (const Case& c : cases) {
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op), D3D_OK) << c.name;
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1), D3D_OK) << c.name;
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2), D3D_OK) << c.name;
    // The clear is blue so that a triangle drawn in black can be told from one that was not drawn
    // at all.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(BackBufferPixel(1, 1) & 0xFFFFFF, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace d3d9::testing
