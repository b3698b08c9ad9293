/*
 * Implements the device as a checked store of state around a back buffer and an optional depth
 * buffer. Setters look up a slot for the state named, refuse what has no slot or an unsupported
 * value, and otherwise just record it for later draws. BuildSwapChain makes the buffers and puts
 * the state back to its defaults, both at creation and on Reset. Draws may still be held in
 * deferred_, so Reset, Present and the final release finish them before they touch the buffers.
 * cooperativeLevel_ carries the outcome of one Reset to later calls.
 */
#include "d3d9/device.h"

#include <new>

#include "d3d9/registry.h"
#include "win32/window_picture.h"

namespace d3d9 {

namespace {

Surface* MakeBuffer(UINT width, UINT height, D3DFORMAT format, DWORD usage,
                    Surface::Access access) {
  return Surface::CreateStandalone({.Format = format,
                                    .Type = D3DRTYPE_SURFACE,
                                    .Usage = usage,
                                    .Pool = D3DPOOL_DEFAULT,
                                    .MultiSampleType = D3DMULTISAMPLE_NONE,
                                    .MultiSampleQuality = 0,
                                    .Width = width,
                                    .Height = height},
                                   access);
}

// Threads beside the caller that share the fast device's draws, where there are cores
// for them. With three rather than one, a 12 MP photograph's run ends about 3 ms sooner
// for 0.4 ms more CPU time; a 256 x 256 picture's gains about as much as starting the
// two more threads costs it, and 0.7 ms more CPU time: each thread woken costs some.
constexpr int kDrawHelpers = 3;

// Takes over the one client reference a new surface comes with.
Hold<Surface> Adopt(Surface* surface) {
  // The hold takes its own reference before the client's is given up; the other way round the
  // count would reach zero and the surface could go.
  Hold<Surface> hold(surface);
  surface->Release();
  return hold;
}

}  // namespace

// Only the HAL type gets helper threads; any other type gets none. deferred_ keeps a reference to
// helpers_, so helpers_ has to be there first and go last.
Device::Device(Object& direct3d, D3DDEVTYPE type, HWND focusWindow,
               const Presentation& presentation)
    : direct3d_(&direct3d),
      type_(type),
      focusWindow_(focusWindow),
      helpers_(type == D3DDEVTYPE_HAL ? kDrawHelpers : 0),
      deferred_(helpers_) {
  BuildSwapChain(presentation);
  // Registered last: if a buffer cannot be had, the constructor throws, the destructor does not
  // run, and the registry has seen neither a creation nor a destruction.
  ProcessRegistry().DeviceCreated(this);
}

Device::~Device() { ProcessRegistry().DeviceDestroyed(this); }

HRESULT Device::Create(Object& direct3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
  // The flags must equal software vertex processing exactly; that flag combined with another is
  // refused too.
  if (!params || !device || behaviorFlags != D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  Presentation presentation;
  if (const HRESULT hr = ResolvePresentation(focusWindow, *params, presentation); FAILED(hr)) {
    return hr;
  }
  try {
    *device = new Device(direct3d, type, focusWindow, presentation);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

void Device::BuildSwapChain(const Presentation& presentation) {
  // Both buffers are made in locals before a member changes. If the second allocation throws, the
  // device still has its old buffers, presentation and state, which Reset relies on when it
  // catches the failure.
  Hold<Surface> backBuffer = Adopt(MakeBuffer(
      presentation.width, presentation.height, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
      presentation.lockableBackBuffer ? Surface::Access::Lockable : Surface::Access::NotLockable));
  Hold<Surface> depthBuffer;
  if (presentation.depthBuffer) {
    depthBuffer = Adopt(MakeBuffer(presentation.width, presentation.height, D3DFMT_D16,
                                   D3DUSAGE_DEPTHSTENCIL, Surface::Access::NotLockable));
  }
  backBuffer_ = std::move(backBuffer);
  depthBuffer_ = std::move(depthBuffer);
  presentation_ = presentation;
  state_ = DefaultDeviceState(presentation.width, presentation.height, presentation.depthBuffer);
  inScene_ = false;
}

void Device::OnLastClientReference() noexcept {
  // Bound resources and buffers may hold the device in turn; letting go of them
  // here breaks every such cycle.
  deferred_.Finish();
  state_.textures.fill({});
  state_.stream = {};
  backBuffer_ = {};
  depthBuffer_ = {};
}

HRESULT Device::TestCooperativeLevel() { return cooperativeLevel_; }

// Tries to rebuild the buffers and records the result in cooperativeLevel_. A null argument
// changes nothing, and a lost device stays lost. Once past those checks, a failure leaves the
// device in D3DERR_DEVICENOTRESET, from which a later Reset may try again, and success returns it
// to D3D_OK.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
  if (!pPresentationParameters) return D3DERR_INVALIDCALL;
  deferred_.Finish();
  if (cooperativeLevel_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  // Resolved in a copy, so the caller's structure is written only once the new buffers exist.
  D3DPRESENT_PARAMETERS params = *pPresentationParameters;
  Presentation presentation;
  if (const HRESULT hr = ResolvePresentation(focusWindow_, params, presentation); FAILED(hr)) {
    cooperativeLevel_ = D3DERR_DEVICENOTRESET;
    return hr;
  }
  // The caller is told the device is lost, while the level kept is "not reset", so the next call
  // gets past the lost check above.
  if (!resetSucceeds_) {
    cooperativeLevel_ = D3DERR_DEVICENOTRESET;
    return D3DERR_DEVICELOST;
  }
  try {
    BuildSwapChain(presentation);
  } catch (const std::bad_alloc&) {
    cooperativeLevel_ = D3DERR_DEVICENOTRESET;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *pPresentationParameters = params;
  cooperativeLevel_ = D3D_OK;
  return D3D_OK;
}

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const RGNDATA* pDirtyRegion) {
  // Only whole pictures are presented; a source, destination or dirty region is refused before the
  // held draws are made.
  if (pSourceRect || pDestRect || pDirtyRegion) return D3DERR_INVALIDCALL;
  // The back buffer's bytes are read directly below, so draws still held would be absent from the
  // picture.
  deferred_.Finish();
  if (cooperativeLevel_ != D3D_OK) return D3DERR_DEVICELOST;
  const HWND window = hDestWindowOverride ? hDestWindowOverride : presentation_.window;
  const win32::PictureView picture{.pixels = backBuffer_->Bits(),
                                   .width = static_cast<int>(presentation_.width),
                                   .height = static_cast<int>(presentation_.height),
                                   .pitchBytes = backBuffer_->Pitch()};
  return win32::PresentPicture(window, picture) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                              IDirect3DSurface9** ppBackBuffer) {
  if (iSwapChain != 0 || iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO || !ppBackBuffer) {
    return D3DERR_INVALIDCALL;
  }
  // This reference belongs to the caller, who must release it.
  backBuffer_->AddRef();
  *ppBackBuffer = backBuffer_.get();
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  if (pSharedHandle) return D3DERR_INVALIDCALL;
  return Texture::Create(*this, Width, Height, Levels, Usage, Format, Pool, ppTexture);
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer,
                                   HANDLE* pSharedHandle) {
  if (pSharedHandle) return D3DERR_INVALIDCALL;
  return VertexBuffer::Create(*this, Length, Usage, FVF, Pool, ppVertexBuffer);
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  // The slot is null for a transform the device does not keep, so an unknown state and a null
  // matrix are refused alike.
  D3DMATRIX* slot = TransformSlot(state_, State);
  if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
  *slot = *pMatrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
  const D3DMATRIX* slot = TransformSlot(state_, State);
  if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
  *pMatrix = *slot;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT9& v = *pViewport;
  // Compares by subtraction because X + Width could wrap round. On a target 256 wide, X = 200
  // leaves 56, so a Width of 100 is refused, and so is 4294967280, though its sum with 200 wraps
  // to 184. The test of X comes first and keeps the subtraction itself from wrapping.
  const bool fits = v.Width > 0 && v.Height > 0 && v.X < presentation_.width &&
                    v.Y < presentation_.height && v.Width <= presentation_.width - v.X &&
                    v.Height <= presentation_.height - v.Y;
  // Written so that a NaN in either bound fails a comparison and is refused.
  const bool depthRange = v.MinZ >= 0 && v.MinZ <= v.MaxZ && v.MaxZ <= 1;
  if (!fits || !depthRange) return D3DERR_INVALIDCALL;
  state_.viewport = v;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  *pViewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  DWORD* slot = RenderStateSlot(state_.render, State);
  // The value is checked before it is stored, so a refused call leaves the earlier setting in
  // force.
  if (!slot || !IsSupportedValue(State, Value)) return D3DERR_INVALIDCALL;
  *slot = Value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  const DWORD* slot = RenderStateSlot(state_.render, State);
  if (!slot || !pValue) return D3DERR_INVALIDCALL;
  *pValue = *slot;
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  if (Stage >= state_.textures.size()) return D3DERR_INVALIDCALL;
  auto* texture = dynamic_cast<Texture*>(pTexture);
  // The cast gives null both for a null argument and for a foreign object, so pTexture is tested
  // as well: null unbinds the stage, while a foreign texture or another device's is refused.
  if (pTexture && (!texture || texture->Owner() != this)) return D3DERR_INVALIDCALL;
  // Draws already held need not be finished here, since each has its own hold on the textures it
  // reads.
  state_.textures[Stage] = Hold<Texture>(texture);
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
  if (Stage >= state_.textures.size() || !ppTexture) return D3DERR_INVALIDCALL;
  Texture* texture = state_.textures[Stage].get();
  // An empty stage is no error: the caller gets null and D3D_OK. Otherwise the reference added
  // here is the caller's to release.
  if (texture) texture->AddRef();
  *ppTexture = texture;
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= state_.stages.size()) return D3DERR_INVALIDCALL;
  DWORD* slot = StageStateSlot(state_.stages[Stage], Type);
  // Both the stage state's type and its value must be known; the slot belongs to this stage alone.
  if (!slot || !IsSupportedValue(Type, Value)) return D3DERR_INVALIDCALL;
  *slot = Value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
  if (Stage >= state_.stages.size() || !pValue) return D3DERR_INVALIDCALL;
  const DWORD* slot = StageStateSlot(state_.stages[Stage], Type);
  if (!slot) return D3DERR_INVALIDCALL;
  *pValue = *slot;
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  if (Sampler >= state_.samplers.size()) return D3DERR_INVALIDCALL;
  DWORD* slot = SamplerStateSlot(state_.samplers[Sampler], Type);
  if (!slot || !IsSupportedValue(Type, Value)) return D3DERR_INVALIDCALL;
  *slot = Value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
  if (Sampler >= state_.samplers.size() || !pValue) return D3DERR_INVALIDCALL;
  const DWORD* slot = SamplerStateSlot(state_.samplers[Sampler], Type);
  if (!slot) return D3DERR_INVALIDCALL;
  *pValue = *slot;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF) {
  // Formats are checked when drawing, where the stride they must fit is known.
  state_.fvf = FVF;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader) {
  // Only null is accepted, which leaves the device without a vertex shader.
  return pShader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                UINT OffsetInBytes, UINT Stride) {
  if (StreamNumber != 0) return D3DERR_INVALIDCALL;
  auto* buffer = dynamic_cast<VertexBuffer*>(pStreamData);
  if (pStreamData && (!buffer || buffer->Owner() != this)) return D3DERR_INVALIDCALL;
  // Replaces buffer, offset and stride together; a null buffer unbinds the stream. Held draws are
  // unaffected, as they carry copies of their vertices.
  state_.stream = {.buffer = Hold<VertexBuffer>(buffer), .offset = OffsetInBytes, .stride = Stride};
  return D3D_OK;
}

}  // namespace d3d9
