// IDirect3DTexture9: a chain of mip levels, each a child surface. Every pool keeps
// its memory with the texture, so contents survive a device reset.
#pragma once

#include <d3d9.h>

#include <functional>
#include <memory>
#include <vector>

#include "d3d9/ref_counted.h"
#include "d3d9/surface.h"
#include "d3d9/texel_source.h"

namespace d3d9 {

class Texture final : public RefCounted<IDirect3DTexture9> {
 public:
  // IDirect3DDevice9::CreateTexture for `device`. Levels 0 makes the full chain
  // down to 1 x 1. Accepts usage 0, the pools managed, default and system memory,
  // and the formats of IsTextureFormat; sizes from 1 up to the device limits.
  static HRESULT Create(Object& device, UINT width, UINT height, UINT levels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override;
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level,
                                            IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                     DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;

  // Makes a level's texels from the level above it; must not throw.
  using LevelMaker = std::function<void(const Surface& above, Surface& level)>;
  // Levels 1 and below are made later by `make`, each from the one above, all of them
  // at the first GetSurfaceLevel or LockRect of any level: until then no caller can see
  // them, and afterwards they are as if made now. Level 0 must be complete. For the
  // texture loader, whose lower levels are mostly never read.
  void DeferLowerLevels(LevelMaker make) { pending_levels_ = std::move(make); }
  // Level 0's texels worked out by `source` when a draw reads them, until a caller needs
  // them stored: the first GetSurfaceLevel or LockRect of any level, or a draw that
  // reads stored texels, makes level 0 whole from it (before any deferred lower level).
  // For the texture loader, whose top level is mostly read in a few places only.
  void DeferTopLevel(std::unique_ptr<const pipeline::TexelSource> source) {
    top_source_ = std::move(source);
  }

  // The device the texture was made on.
  const Object* Owner() const noexcept { return device_.get(); }
  // Level 0 as a draw reads it: worked out while it is deferred, else stored.
  pipeline::TextureLevel TopLevelForDraw() const noexcept;
  // Level 0 stored whole, made now if it was deferred; E_OUTOFMEMORY when it cannot be.
  // Draws pending on it are made first; GetSurfaceLevel and LockRect begin with it.
  HRESULT StoreTopLevel() noexcept;
  bool TopLevelDeferred() const noexcept { return top_source_ != nullptr; }
  // Level 0's surface, whatever it holds yet.
  Surface& TopLevelSurface() const noexcept { return *levels_.front().get(); }

 private:
  Texture(Object& device, UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool);
  ~Texture() override = default;

  Surface* Level(UINT level) const noexcept;
  // Level `level` with its texels, after the deferred lower levels are made; level 0
  // must be stored.
  Surface* LevelContents(UINT level);

  Hold<Object> device_;
  std::vector<Hold<Surface>> levels_;
  std::unique_ptr<const pipeline::TexelSource> top_source_;
  LevelMaker pending_levels_;
};

// Levels of a full mip chain for a texture of that size.
UINT FullChainLevels(UINT width, UINT height) noexcept;

}  // namespace d3d9
