#include "d3dx9/top_level_stream.h"

#include "d3dx9/texel_conversion.h"

#include <d3dx9.h>

#include <new>
#include <utility>

namespace d3dx9 {

bool TextureRows::Fail(HRESULT result) noexcept {
  texture_.reset();
  failure_ = result;
  return false;
}

bool TextureRows::Create(TextureSize size, D3DFORMAT format) noexcept {
  texture_.reset();
  failure_ = D3D_OK;
  next_row_ = 0;
  IDirect3DTexture9* created = nullptr;
  const HRESULT made = device_->CreateTexture(size.width, size.height, 0, 0, format,
                                              D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(made)) return Fail(made);
  texture_.reset(created);
  return true;
}

bool LevelRows::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  if (!Create({width, height}, format)) return false;
  D3DLOCKED_RECT locked{};
  if (const HRESULT result = texture_->LockRect(0, &locked, nullptr, 0); FAILED(result)) {
    return Fail(result);
  }
  try {
    row_.resize(std::size_t{width} * 4);
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY);
  }
  format_ = format;
  width_ = width;
  level_bits_ = static_cast<std::uint8_t*>(locked.pBits);
  level_pitch_ = static_cast<std::size_t>(locked.Pitch);
  return true;
}

void LevelRows::RowDone() noexcept {
  ConvertRow(row_.data(), width_, next_row_, format_, Dither::kNone,
             level_bits_ + next_row_ * level_pitch_);
  ++next_row_;
}

HRESULT LevelRows::Finish(TexturePointer* texture) {
  const HRESULT unlocked = texture_->UnlockRect(0);
  if (FAILED(unlocked)) return unlocked;
  *texture = std::move(texture_);
  return D3D_OK;
}

bool PictureRows::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  picture_.reset();
  const TextureSize size = ChooseTextureSize(width, height, DeviceTextureLimits());
  if (!Create(size, format)) return false;
  try {
    row_.resize(std::size_t{width} * 4);
    picture_ = std::make_unique<ResampledTexels>(width, height, format, size);
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY);
  }
  return true;
}

ReadOutcome PictureRows::TakeImage(DecodedImage image) {
  picture_.reset();
  const TextureSize size = ChooseTextureSize(image.width, image.height, DeviceTextureLimits());
  if (!Create(size, image.format)) return ReadOutcome::Stopped();
  picture_ = std::make_unique<ResampledTexels>(std::move(image), size);
  return ReadOutcome::Decoded();
}

HRESULT PictureRows::Finish(TexturePointer* texture, std::unique_ptr<ResampledTexels>* picture) {
  *texture = std::move(texture_);
  *picture = std::move(picture_);
  return D3D_OK;
}

bool TopLevelStream::Choose(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  whole_.reset();
  failure_ = D3D_OK;
  switch (LoaderBytesPerTexel(format)) {
    case 0:
      failure_ = D3DXERR_INVALIDDATA;
      return false;
    case 2:
      way_ = Way::kWhole;
      rows_ = &whole_rows_;
      return true;
    default: {
      const TextureSize size = ChooseTextureSize(width, height, DeviceTextureLimits());
      const bool resampled = size.width != width || size.height != height;
      way_ = resampled ? Way::kPicture : Way::kLevel;
      rows_ = resampled ? static_cast<RowSink*>(&picture_rows_) : &level_rows_;
      return true;
    }
  }
}

bool TopLevelStream::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  if (!Choose(width, height, format)) return false;
  if (rows_->Begin(width, height, format)) return true;
  switch (way_) {
    case Way::kLevel:
      failure_ = level_rows_.failure();
      break;
    case Way::kPicture:
      failure_ = picture_rows_.failure();
      break;
    case Way::kWhole:
      failure_ = E_OUTOFMEMORY;
      break;
  }
  return false;
}

ReadOutcome TopLevelStream::TakeImage(DecodedImage image) {
  if (!Choose(image.width, image.height, image.format)) return ReadOutcome::Stopped();
  switch (way_) {
    case Way::kWhole:
      whole_ = std::move(image);
      return ReadOutcome::Decoded();
    case Way::kPicture: {
      const ReadOutcome outcome = picture_rows_.TakeImage(std::move(image));
      failure_ = picture_rows_.failure();
      return outcome;
    }
    case Way::kLevel:
      break;
  }
  return RowSink::TakeImage(std::move(image));
}

HRESULT TopLevelStream::Finish(TexturePointer* texture, std::unique_ptr<ResampledTexels>* picture) {
  switch (way_) {
    case Way::kWhole:
      if (!whole_) whole_ = std::move(whole_rows_.image());
      return D3D_OK;
    case Way::kPicture:
      return picture_rows_.Finish(texture, picture);
    case Way::kLevel:
      break;
  }
  return level_rows_.Finish(texture);
}

}  // namespace d3dx9
