// The kit's texture loader: the file read and decoded row by row into the device's
// texture, its top level stored as it is decoded when the image has its size, else
// worked out from the kept picture when read; the lower levels made when first used.
// Images in the 16-bit formats take the whole-image way: decoded to levels without the
// device, then the device's texture made and filled.
#include <d3dx9.h>

#include "d3d9/surface.h"
#include "d3d9/texture.h"
#include "d3dx9/image_decoder.h"
#include "d3dx9/image_file.h"
#include "d3dx9/mip_chain.h"
#include "d3dx9/texel_conversion.h"
#include "d3dx9/texture_levels.h"
#include "d3dx9/top_level_stream.h"
#include "win32/last_error.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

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

// The levels of a texture in an 8-bit format left to be made when first used: the top
// one worked out from `picture` when there is one, and each lower one halved from the
// one above in its stored texels.
HRESULT DeferLevels(IDirect3DTexture9* texture, std::unique_ptr<ResampledTexels> picture) {
  auto* ours = dynamic_cast<d3d9::Texture*>(texture);
  D3DSURFACE_DESC desc{};
  if (ours == nullptr || FAILED(texture->GetLevelDesc(0, &desc))) return D3DERR_INVALIDCALL;
  if (picture) ours->DeferTopLevel(std::move(picture));
  const std::size_t texelBytes = LoaderBytesPerTexel(desc.Format);
  ours->DeferLowerLevels([texelBytes](const d3d9::Surface& above, d3d9::Surface& level) {
    const d3d9::pipeline::TextureLevel from = above.AsTextureLevel();
    HalveTexelBytes(from.bits, static_cast<std::size_t>(from.pitchBytes),
                    static_cast<std::uint32_t>(from.width), static_cast<std::uint32_t>(from.height),
                    texelBytes, level.Bits(), static_cast<std::size_t>(level.Pitch()));
  });
  return D3D_OK;
}

// Sets the thread's last error to why the file gives no texture.
void SayWhy(std::string_view reason) { win32::SetLastErrorWithReason(ERROR_INVALID_DATA, reason); }

// Why `file` could not be opened or read: the error to return, the last error set.
HRESULT SayWhyUnread(const ImageFile& file) {
  switch (file.status()) {
    case ImageFile::Status::kNotRegular:
      SayWhy("not a regular file");
      return D3DXERR_INVALIDDATA;
    case ImageFile::Status::kEmpty:
      SayWhy("the file is empty");
      return D3DERR_INVALIDCALL;
    default:
      win32::SetLastErrorFromErrno(file.systemError());
      return D3DXERR_INVALIDDATA;
  }
}

// The file's rows into `stream`: a JPEG or PNG a window at a time when it can be, any
// other file read whole first. Failures are said as the last error.
HRESULT DecodeFile(ImageFile& file, TopLevelStream& stream) {
  std::optional<ReadOutcome> outcome = StreamImageFile(file, stream);
  Refusal refusal{nullptr, ReadError::kNotThisFormat};
  if (!outcome) {
    if (!file.ReadWhole()) return SayWhyUnread(file);
    outcome = DecodeImageRows(file.bytes(), stream, &refusal);
  }
  switch (outcome->kind) {
    case ReadOutcome::Kind::kRefused:
      SayWhy(DescribeRefusal(refusal));
      return refusal.error == ReadError::kOutOfMemory ? E_OUTOFMEMORY : D3DXERR_INVALIDDATA;
    case ReadOutcome::Kind::kStopped:
      return stream.failure();
    case ReadOutcome::Kind::kDecoded:
      break;
  }
  return D3D_OK;
}

HRESULT CreateTextureFromFile(IDirect3DDevice9* device, const char* path,
                              IDirect3DTexture9** textureOut) {
  ImageFile file(path);
  if (file.status() != ImageFile::Status::kOpen) return SayWhyUnread(file);
  TopLevelStream stream(device);
  if (const HRESULT decoded = DecodeFile(file, stream); FAILED(decoded)) return decoded;
  TexturePointer texture;
  std::unique_ptr<ResampledTexels> picture;
  if (const HRESULT finished = stream.Finish(&texture, &picture); FAILED(finished)) return finished;
  const HRESULT result = stream.wholeImage()
                             ? CreateFromWholeImage(device, std::move(*stream.wholeImage()), &texture)
                             : DeferLevels(texture.get(), std::move(picture));
  if (FAILED(result)) return result;
  *textureOut = texture.release();
  return D3D_OK;
}

// The words for a failure that no step above explained: the device's own.
void SayWhyNotMade(HRESULT result) {
  char words[64];
  std::snprintf(words, sizeof(words), "the texture cannot be made (0x%08X)",
                static_cast<unsigned>(result));
  win32::SetLastErrorWithReason(result == E_OUTOFMEMORY ? ERROR_NOT_ENOUGH_MEMORY
                                                        : ERROR_INVALID_DATA,
                                result == E_OUTOFMEMORY ? "out of memory" : words);
}

}  // namespace
}  // namespace d3dx9

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                          LPDIRECT3DTEXTURE9* ppTexture) {
  if (pDevice == nullptr || pSrcFile == nullptr || ppTexture == nullptr) return D3DERR_INVALIDCALL;
  SetLastError(ERROR_SUCCESS);
  HRESULT result;
  try {
    result = d3dx9::CreateTextureFromFile(pDevice, pSrcFile, ppTexture);
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  if (FAILED(result) && GetLastError() == ERROR_SUCCESS) d3dx9::SayWhyNotMade(result);
  return result;
}
