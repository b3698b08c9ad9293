// The kit's texture loader: the file mapped, decoded to levels without the device, then
// the device's texture made and filled.
#include <d3dx9.h>

#include "d3dx9/image_decoder.h"
#include "d3dx9/image_file.h"
#include "d3dx9/texel_conversion.h"
#include "d3dx9/texture_levels.h"

#include <algorithm>
#include <memory>
#include <new>

namespace d3dx9 {
namespace {

struct ReleaseTexture {
  void operator()(IDirect3DTexture9* texture) const { texture->Release(); }
};
using TexturePointer = std::unique_ptr<IDirect3DTexture9, ReleaseTexture>;

// Writes each level the texture has; a device that gives fewer levels than the chain
// (one that cannot mipmap) gets only those.
HRESULT FillLevels(IDirect3DTexture9* texture, const TextureLevels& levels) {
  const DWORD count = std::min<DWORD>(texture->GetLevelCount(), levels.levels.size());
  for (DWORD index = 0; index < count; ++index) {
    const DecodedImage& level = levels.levels[index];
    D3DSURFACE_DESC desc{};
    HRESULT result = texture->GetLevelDesc(index, &desc);
    if (FAILED(result)) return result;
    if (desc.Width != level.width || desc.Height != level.height || desc.Format != levels.format) {
      return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT locked{};
    result = texture->LockRect(index, &locked, nullptr, 0);
    if (FAILED(result)) return result;
    ConvertLevel(level, levels.format, DitherFor(levels, index), static_cast<std::uint8_t*>(locked.pBits),
                 static_cast<std::size_t>(locked.Pitch));
    result = texture->UnlockRect(index);
    if (FAILED(result)) return result;
  }
  return D3D_OK;
}

HRESULT CreateTextureFromFile(IDirect3DDevice9* device, const char* path,
                              IDirect3DTexture9** texture_out) {
  const ImageFile file(path);
  switch (file.status()) {
    case ImageFile::Status::kUnreadable:
      return D3DXERR_INVALIDDATA;
    case ImageFile::Status::kEmpty:
      return D3DERR_INVALIDCALL;
    case ImageFile::Status::kMapped:
      break;
  }
  std::optional<DecodedImage> image = DecodeImageFile(file.bytes());
  if (!image || LoaderBytesPerTexel(image->format) == 0) return D3DXERR_INVALIDDATA;
  const TextureLevels levels = BuildTextureLevels(std::move(*image), DeviceTextureLimits());

  const DecodedImage& top = levels.levels.front();
  IDirect3DTexture9* created = nullptr;
  const HRESULT result = device->CreateTexture(top.width, top.height, 0, 0, levels.format,
                                               D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(result)) return result;
  TexturePointer texture(created);
  if (const HRESULT filled = FillLevels(texture.get(), levels); FAILED(filled)) return filled;
  *texture_out = texture.release();
  return D3D_OK;
}

}  // namespace
}  // namespace d3dx9

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                          LPDIRECT3DTEXTURE9* ppTexture) {
  if (pDevice == nullptr || pSrcFile == nullptr || ppTexture == nullptr) return D3DERR_INVALIDCALL;
  try {
    return d3dx9::CreateTextureFromFile(pDevice, pSrcFile, ppTexture);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
