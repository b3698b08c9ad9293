// IDirect3DDevice9: the swap chain (one X8R8G8B8 back buffer, an optional D16
// depth buffer), the state the pipeline draws with, and the device's life:
// lost, needing a reset, reset. Presentation is windowed only; no shaders, no
// index buffers, one vertex stream. HAL and REF devices behave the same.
#pragma once

#include <d3d9.h>

#include "d3d9/deferred_draws.h"
#include "d3d9/device_state.h"
#include "d3d9/presentation.h"
#include "d3d9/ref_counted.h"
#include "d3d9/surface.h"

namespace d3d9 {

class Device final : public RefCounted<IDirect3DDevice9> {
 public:
  // IDirect3D9::CreateDevice once the device type is known to be available. The
  // device keeps `direct3d` alive; resources made on the device keep it alive.
  static HRESULT Create(Object& direct3d, D3DDEVTYPE type, HWND focusWindow,
                        DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                        IDirect3DDevice9** device);

  // D3D_OK, or what the device was last told (D3DERR_DEVICELOST or
  // D3DERR_DEVICENOTRESET) until a successful Reset.
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  // Re-creates the back and depth buffers and puts every state back to its
  // default; resources keep their contents. Fails with D3DERR_DEVICELOST while
  // the device is lost and when told to fail (then it needs a reset), with
  // D3DERR_INVALIDCALL for parameters CreateDevice would refuse.
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  // Copies the whole back buffer to the window (the override, else the device's)
  // and leaves the back buffer as it was. Rectangles and dirty regions are not
  // supported: D3DERR_INVALIDCALL, as is a window that is gone. D3DERR_DEVICELOST,
  // showing nothing, while the device is lost or needs a reset.
  HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect,
                                    HWND hDestWindowOverride,
                                    const RGNDATA* pDirtyRegion) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer,
                                          D3DBACKBUFFER_TYPE Type,
                                          IDirect3DSurface9** ppBackBuffer) override;
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                          D3DFORMAT Format, D3DPOOL Pool,
                                          IDirect3DTexture9** ppTexture,
                                          HANDLE* pSharedHandle) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                               IDirect3DVertexBuffer9** ppVertexBuffer,
                                               HANDLE* pSharedHandle) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  // Clears the back buffer and/or the depth buffer, within the viewport.
  HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags,
                                  D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State,
                                         const D3DMATRIX* pMatrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State,
                                         D3DMATRIX* pMatrix) override;
  // The viewport must lie within the back buffer, with 0 <= MinZ <= MaxZ <= 1.
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  // The device holds a bound texture until it is unbound, the device reset or
  // the device released by its client.
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD Value) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD* pValue) override;
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                            DWORD Value) override;
  HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                            DWORD* pValue) override;
  // Triangle lists and strips inside a scene, from stream 0 with the vertex
  // format set by SetFVF. D3DERR_INVALIDCALL when the stream holds fewer vertices
  // than the primitives need or its stride cannot hold the format.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                          UINT PrimitiveCount) override;
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
  // Only null, fixed-function vertex processing, is accepted.
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) override;
  // Stream 0 only; the device holds the buffer while it is bound.
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                            UINT OffsetInBytes, UINT Stride) override;

  // Test controls (platform_testing).
  void SetCooperativeLevel(HRESULT level) noexcept { cooperativeLevel_ = level; }
  void SetResetSucceeds(bool succeeds) noexcept { resetSucceeds_ = succeeds; }
  // The automatic depth buffer, which no interface call hands out; null without one.
  const Surface* DepthBuffer() const noexcept { return depthBuffer_.get(); }

 private:
  Device(Object& direct3d, D3DDEVTYPE type, HWND focusWindow, const Presentation& presentation);
  ~Device() override;

  void OnLastClientReference() noexcept override;
  // Replaces the back and depth buffers and the state. Throws std::bad_alloc.
  void BuildSwapChain(const Presentation& presentation);

  Hold<Object> direct3d_;
  D3DDEVTYPE type_;  // HAL draws through the fast pixel path
  HWND focusWindow_ = nullptr;
  Presentation presentation_;
  Hold<Surface> backBuffer_;
  Hold<Surface> depthBuffer_;
  HelperThreads helpers_;   // HAL only: share the rows of its draws
  DeferredDraws deferred_;  // HAL only; every draw of a scene is made by its end
  DeviceState state_;
  bool inScene_ = false;
  HRESULT cooperativeLevel_ = D3D_OK;
  bool resetSucceeds_ = true;
};

}  // namespace d3d9
