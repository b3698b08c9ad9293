/*
 * Keeps a pixel rectangle in page memory and lends it out through LockRect or GetDC, one loan at a
 * time. Both routes first finish the pending draws, so the borrower sees their results, and both
 * set locked_, which bars a second loan until the matching call ends the first. Reference counts
 * go to the container when there is one, otherwise to the surface itself.
 */
#include "d3d9/surface.h"

#include "d3d9/texel_format.h"
#include "win32/surface_dc.h"

namespace d3d9 {

Surface::Surface(const D3DSURFACE_DESC& desc, Access access, Touch touch)
    : desc_(desc),
      access_(access),
      pitch_(RowPitch(desc.Width, desc.Format)),
      bits_(std::size_t{pitch_} * desc.Height, touch) {}

Surface::~Surface() {
  // A context left over the memory would outlive it; take it away first.
  if (dc_) win32::DeleteSurfaceDC(dc_);
}

Surface* Surface::CreateStandalone(const D3DSURFACE_DESC& desc, Access access) {
  return new Surface(desc, access, Touch::Now);
}

Hold<Surface> Surface::CreateChild(IUnknown& container, const D3DSURFACE_DESC& desc,
                                   Touch touch) {
  Hold<Surface> surface(new Surface(desc, Access::Lockable, touch));
  surface->ReleaseClientReference();  // the hold is now its only owner
  surface->container_ = &container;
  return surface;
}

// A client reference to a child therefore keeps its whole container alive, not the child alone.
ULONG Surface::AddRef() { return container_ ? container_->AddRef() : AddClientReference(); }

ULONG Surface::Release() {
  return container_ ? container_->Release() : ReleaseClientReference();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = desc_;
  return D3D_OK;
}

void Surface::FinishPendingDraws() noexcept {
  if (pendingDraws_) pendingDraws_->Finish();
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD) {
  FinishPendingDraws();
  if (!pLockedRect || access_ != Access::Lockable || locked_) return D3DERR_INVALIDCALL;
  std::size_t offset = 0;
  if (pRect) {
    const RECT& r = *pRect;
    // Negative edges are refused before the casts to UINT; right and bottom are exclusive, so they
    // may equal the width and height.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        static_cast<UINT>(r.right) > desc_.Width || static_cast<UINT>(r.bottom) > desc_.Height) {
      return D3DERR_INVALIDCALL;
    }
    // With 4-byte texels and a pitch of 48, left 3 and top 2 give 2 * 48 + 3 * 4 = 108 bytes. A
    // null rectangle leaves the offset at 0, the surface's first texel.
    offset = std::size_t{pitch_} * static_cast<std::size_t>(r.top) +
             std::size_t{BytesPerTexel(desc_.Format)} * static_cast<std::size_t>(r.left);
  }
  locked_ = true;
  pLockedRect->Pitch = Pitch();
  pLockedRect->pBits = bits_.data() + offset;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  // While a context is out, the lock belongs to GetDC and only ReleaseDC may end it.
  if (!locked_ || dc_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT Surface::GetDC(HDC* phdc) {
  FinishPendingDraws();
  if (!phdc || access_ != Access::Lockable || desc_.Format != D3DFMT_X8R8G8B8 || locked_) {
    return D3DERR_INVALIDCALL;
  }
  const HDC dc = win32::CreateSurfaceDC({.bits = bits_.data(),
                                         .width = static_cast<int>(desc_.Width),
                                         .height = static_cast<int>(desc_.Height),
                                         .pitchBytes = Pitch()});
  // Nothing has been marked yet, so a failure here leaves the surface unlocked.
  if (!dc) return E_OUTOFMEMORY;
  dc_ = dc;
  locked_ = true;
  *phdc = dc;
  return D3D_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
  if (!dc_ || hdc != dc_) return D3DERR_INVALIDCALL;
  win32::DeleteSurfaceDC(dc_);
  dc_ = nullptr;
  locked_ = false;
  return D3D_OK;
}

pipeline::TextureLevel Surface::AsTextureLevel() const noexcept {
  // The level points into this surface's own memory, so it must not be used after the surface is
  // gone.
  return {.bits = bits_.data(),
          .width = static_cast<int>(desc_.Width),
          .height = static_cast<int>(desc_.Height),
          .pitchBytes = Pitch(),
          .format = PipelineFormat(desc_.Format).value_or(pipeline::TexelFormat::X8R8G8B8)};
}

}  // namespace d3d9
