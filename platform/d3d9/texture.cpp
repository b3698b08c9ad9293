/*
 * Builds the mip chain as child surfaces and completes deferred texels just before a caller can
 * reach them. GetSurfaceLevel and LockRect run StoreTopLevel first and LevelContents second,
 * because each lower level is made from the one above and so needs level 0's bits in place.
 * TopLevelForDraw hands out the source instead while level 0 is deferred. Level counts and
 * descriptions trigger neither step.
 */
#include "d3d9/texture.h"

#include <algorithm>
#include <new>
#include <utility>

#include "d3d9/device_limits.h"
#include "d3d9/texel_format.h"

namespace d3d9 {

UINT FullChainLevels(UINT width, UINT height) noexcept {
  UINT levels = 1;
  // Halving drops the remainder and the longer side decides: 8 x 4 goes 8, 4, 2, 1, which is 4
  // levels.
  for (UINT side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

namespace {

bool IsSupportedSize(UINT width, UINT height) {
  if (width == 0 || height == 0 || width > kMaxTextureWidth || height > kMaxTextureHeight) {
    return false;
  }
  // The zero test above keeps this division defined.
  return std::max(width, height) / std::min(width, height) <= kMaxTextureAspectRatio;
}

bool IsTexturePool(D3DPOOL pool) {
  return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
}

}  // namespace

Texture::Texture(Object& device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                 D3DPOOL pool)
    : device_(&device) {
  levels_.reserve(levels);
  for (UINT level = 0; level < levels; ++level) {
    // The shorter side reaches zero first and is held at 1: level 3 of 8 x 4 shifts to 1 and 0,
    // and becomes 1 x 1.
    const D3DSURFACE_DESC desc{.Format = format,
                               .Type = D3DRTYPE_SURFACE,
                               .Usage = 0,
                               .Pool = pool,
                               .MultiSampleType = D3DMULTISAMPLE_NONE,
                               .MultiSampleQuality = 0,
                               .Width = std::max(width >> level, 1u),
                               .Height = std::max(height >> level, 1u)};
    // The top level is written as soon as the texture is made; the others may
    // never be.
    const auto touch = level == 0 ? Surface::Touch::Now : Surface::Touch::OnFirstUse;
    levels_.push_back(Surface::CreateChild(*this, desc, touch));
  }
}

HRESULT Texture::Create(Object& device, UINT width, UINT height, UINT levels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  if (!texture || usage != 0 || !IsTextureFormat(format) || !IsTexturePool(pool) ||
      !IsSupportedSize(width, height)) {
    return D3DERR_INVALIDCALL;
  }
  const UINT fullChain = FullChainLevels(width, height);
  if (levels > fullChain) return D3DERR_INVALIDCALL;
  // An allocation failure becomes a result code here, so no exception leaves through the COM call.
  // *texture is then left as it was.
  try {
    *texture = new Texture(device, width, height, levels == 0 ? fullChain : levels, format, pool);
  } catch (const std::bad_alloc&) {
    return pool == D3DPOOL_SYSTEMMEM ? E_OUTOFMEMORY : D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

Surface* Texture::Level(UINT level) const noexcept {
  return level < levels_.size() ? levels_[level].get() : nullptr;
}

pipeline::TextureLevel Texture::TopLevelForDraw() const noexcept {
  pipeline::TextureLevel top = levels_.front()->AsTextureLevel();
  if (top_source_) {
    // With no bits to point at, a reader has to use the source. The texture keeps ownership, so
    // the pointer lasts only until StoreTopLevel resets it.
    top.bits = nullptr;
    top.source = top_source_.get();
  }
  return top;
}

HRESULT Texture::StoreTopLevel() noexcept {
  // Draws still to be made read level 0 as it is now.
  levels_.front()->FinishPendingDraws();
  // This test follows the wait for pending draws, so a level stored long ago also has its draws
  // finished before a caller can write to it.
  if (!top_source_) return D3D_OK;
  Surface& top = *levels_.front().get();
  // A failed fill keeps the source, so draws still work and a later call can try again.
  if (!top_source_->Fill(top.Bits(), static_cast<std::size_t>(top.Pitch()))) return E_OUTOFMEMORY;
  top_source_.reset();
  return D3D_OK;
}

Surface* Texture::LevelContents(UINT level) {
  if (pending_levels_) {
    // The maker is taken out before it runs, so the levels are made once and later writes to them
    // are not overwritten.
    const LevelMaker make = std::exchange(pending_levels_, nullptr);
    for (std::size_t below = 1; below < levels_.size(); ++below) {
      make(*levels_[below - 1].get(), *levels_[below].get());
    }
  }
  return Level(level);
}

DWORD Texture::GetLevelCount() { return static_cast<DWORD>(levels_.size()); }

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  Surface* surface = this->Level(Level);
  return surface ? surface->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
  // Even a request for a lower level, or for one out of range, stores level 0 first.
  if (const HRESULT stored = StoreTopLevel(); FAILED(stored)) return stored;
  Surface* surface = LevelContents(Level);
  if (!surface || !ppSurfaceLevel) return D3DERR_INVALIDCALL;
  // The caller gets a reference of its own to release.
  surface->AddRef();
  *ppSurfaceLevel = surface;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                          DWORD Flags) {
  if (const HRESULT stored = StoreTopLevel(); FAILED(stored)) return stored;
  Surface* surface = LevelContents(Level);
  return surface ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT Texture::UnlockRect(UINT Level) {
  // No level needs making here: a successful LockRect has already done it.
  Surface* surface = this->Level(Level);
  return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

}  // namespace d3d9
