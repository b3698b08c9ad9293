// IDirect3DSurface9: a rectangle of pixels in one format, in memory the surface
// owns. Either standalone (the back buffer, the depth buffer), counted on its own,
// or a level of a texture, sharing the texture's count as the platform's child
// surfaces do.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>

#include "d3d9/draw_call.h"
#include "d3d9/pending_draws.h"
#include "d3d9/ref_counted.h"
#include "common/page_memory.h"

namespace d3d9 {

class Surface final : public RefCounted<IDirect3DSurface9> {
 public:
  enum class Access { Lockable, NotLockable };

  using Touch = platform::PageMemory::Touch;

  // A surface with one client reference; zero-filled, its memory faulted in at once
  // since it is drawn on. Throws std::bad_alloc.
  static Surface* CreateStandalone(const D3DSURFACE_DESC& desc, Access access);
  // A surface whose AddRef and Release count on the container; the hold returned
  // is the only owner. Zero-filled; `touch` says whether it is about to be written.
  // Throws std::bad_alloc.
  static Hold<Surface> CreateChild(IUnknown& container, const D3DSURFACE_DESC& desc,
                                   Touch touch);

  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override;
  // Fails on a non-lockable surface, a surface already locked or lent to GDI, or
  // a rectangle that is empty or outside the surface. Flags are ignored. Like GetDC,
  // it first has the draws pending on the surface made.
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                     DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;
  // Lockable X8R8G8B8 surfaces only; the surface counts as locked until ReleaseDC.
  HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) override;

  std::uint8_t* Bits() noexcept { return bits_.data(); }
  const std::uint8_t* Bits() const noexcept { return bits_.data(); }
  int Pitch() const noexcept { return static_cast<int>(pitch_); }
  // The level as the pipeline samples it; only for texture formats.
  pipeline::TextureLevel AsTextureLevel() const noexcept;

  // `draws` read or write the surface until they are finished; null: none do.
  void AwaitDraws(PendingDraws* draws) noexcept { pendingDraws_ = draws; }
  // Has the draws that read or write the surface made now.
  void FinishPendingDraws() noexcept;

 private:
  Surface(const D3DSURFACE_DESC& desc, Access access, Touch touch);
  ~Surface() override;

  D3DSURFACE_DESC desc_;
  Access access_;
  unsigned pitch_;
  platform::PageMemory bits_;
  IUnknown* container_ = nullptr;
  bool locked_ = false;
  HDC dc_ = nullptr;
  PendingDraws* pendingDraws_ = nullptr;  // not owned; they unmark the surface when finished
};

}  // namespace d3d9
