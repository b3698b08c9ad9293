// The kit's texture loader: the file mapped, decoded row by row straight into the top
// level of the device's texture, the lower levels made when first used. Images in the
// 16-bit formats take the whole-image way: decoded to levels without the device, then
// the device's texture made and filled.
#include <d3dx9.h>

#include "d3d9/surface.h"
#include "d3d9/texture.h"
#include "d3dx9/image_decoder.h"
#include "d3dx9/image_file.h"
#include "d3dx9/mip_chain.h"
#include "d3dx9/texel_conversion.h"
#include "d3dx9/texture_levels.h"
#include "d3dx9/top_level_stream.h"

#include <algorithm>
#include <memory>
#include <new>

namespace d3dx9 {
namespace {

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

HRESULT CreateFromWholeImage(IDirect3DDevice9* device, DecodedImage image,
                             TexturePointer* texture) {
  const TextureLevels levels = BuildTextureLevels(std::move(image), DeviceTextureLimits());
  const DecodedImage& top = levels.levels.front();
  IDirect3DTexture9* created = nullptr;
  const HRESULT result = device->CreateTexture(top.width, top.height, 0, 0, levels.format,
                                               D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(result)) return result;
  texture->reset(created);
  return FillLevels(texture->get(), levels);
}

// The lower levels of a texture whose top level is written in an 8-bit format, each
// halved from the one above in its stored texels, made when first used.
HRESULT DeferLowerLevels(IDirect3DTexture9* texture) {
  auto* ours = dynamic_cast<d3d9::Texture*>(texture);
  D3DSURFACE_DESC desc{};
  if (ours == nullptr || FAILED(texture->GetLevelDesc(0, &desc))) return D3DERR_INVALIDCALL;
  const std::size_t texel_bytes = LoaderBytesPerTexel(desc.Format);
  ours->DeferLowerLevels([texel_bytes](const d3d9::Surface& above, d3d9::Surface& level) {
    const d3d9::pipeline::TextureLevel from = above.AsTextureLevel();
    HalveTexelBytes(from.bits, static_cast<std::size_t>(from.pitchBytes),
                    static_cast<std::uint32_t>(from.width), static_cast<std::uint32_t>(from.height),
                    texel_bytes, level.Bits(), static_cast<std::size_t>(level.Pitch()));
  });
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
  TopLevelStream stream(device);
  switch (DecodeImageRows(file.bytes(), stream)) {
    case ReadOutcome::kInvalid:
      return D3DXERR_INVALIDDATA;
    case ReadOutcome::kStopped:
      return stream.failure();
    case ReadOutcome::kDecoded:
      break;
  }
  TexturePointer texture;
  if (const HRESULT finished = stream.Finish(&texture); FAILED(finished)) return finished;
  const HRESULT result = stream.whole_image()
                             ? CreateFromWholeImage(device, std::move(*stream.whole_image()), &texture)
                             : DeferLowerLevels(texture.get());
  if (FAILED(result)) return result;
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
