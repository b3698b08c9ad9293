#include "d3dx9/top_level_stream.h"

#include "d3dx9/resample.h"

#include <d3dx9.h>

#include <new>
#include <system_error>
#include <utility>

namespace d3dx9 {
namespace {

// Rows go to the worker 16 at a time, with room for 6 such chunks in flight: a few
// milliseconds of decoding, so neither thread waits on the other's jitter.
constexpr std::uint32_t kRowsPerChunk = 16;
constexpr std::uint32_t kChunks = 6;

}  // namespace

bool TopLevelStream::Fail(HRESULT result) noexcept {
  Stop();
  failure_ = result;
  return false;
}

bool TopLevelStream::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  Stop();
  whole_.reset();
  collecting_ = false;
  const std::size_t texelBytes = LoaderBytesPerTexel(format);
  if (texelBytes == 0) return Fail(D3DXERR_INVALIDDATA);
  if (texelBytes == 2) {
    collecting_ = true;
    return collect_.Begin(width, height, format) || Fail(E_OUTOFMEMORY);
  }

  const TextureSize size = ChooseTextureSize(width, height, DeviceTextureLimits());
  const bool resampled = size.width != width || size.height != height;
  IDirect3DTexture9* created = nullptr;
  const HRESULT made = device_->CreateTexture(size.width, size.height, 0, 0, format,
                                              D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(made)) return Fail(made);
  texture_.reset(created);
  D3DLOCKED_RECT locked{};
  if (const HRESULT result = texture_->LockRect(0, &locked, nullptr, 0); FAILED(result)) {
    return Fail(result);
  }
  format_ = format;
  dither_ = resampled ? Dither::kOrdered4x4 : Dither::kNone;
  width_ = size.width;
  levelBits_ = static_cast<std::uint8_t*>(locked.pBits);
  levelPitch_ = static_cast<std::size_t>(locked.Pitch);
  nextRow_ = 0;
  try {
    if (resampled) {
      resampler_.emplace(width, height, size.width, size.height,
                         [this](std::uint32_t y, const std::uint8_t* bgra) { WriteRow(y, bgra); });
    }
    queue_.emplace(std::size_t{width} * 4, kRowsPerChunk, kChunks);
    worker_ = std::thread([this] { Consume(); });
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY);
  } catch (const std::system_error&) {
    return Fail(E_OUTOFMEMORY);
  }
  return true;
}

std::uint8_t* TopLevelStream::NextRow() noexcept {
  return collecting_ ? collect_.NextRow() : queue_->NextRow();
}

void TopLevelStream::RowDone() noexcept {
  if (collecting_) {
    collect_.RowDone();
  } else {
    queue_->RowDone();
  }
}

ReadOutcome TopLevelStream::TakeImage(DecodedImage image) {
  if (LoaderBytesPerTexel(image.format) != 2) return RowSink::TakeImage(std::move(image));
  Stop();
  collecting_ = false;
  whole_ = std::move(image);
  return ReadOutcome::Decoded();
}

HRESULT TopLevelStream::Finish(TexturePointer* texture) {
  if (collecting_) {
    whole_ = std::move(collect_.image());
    collecting_ = false;
  }
  if (whole_) return D3D_OK;
  queue_->Finish();
  worker_.join();
  const HRESULT unlocked = texture_->UnlockRect(0);
  if (FAILED(unlocked)) return unlocked;
  *texture = std::move(texture_);
  return D3D_OK;
}

void TopLevelStream::Consume() noexcept {
  for (RowQueue::Chunk chunk = queue_->Take(); chunk.count != 0; chunk = queue_->Take()) {
    for (std::uint32_t i = 0; i < chunk.count; ++i) {
      const std::uint8_t* row = chunk.rows + i * queue_->rowBytes();
      if (resampler_) {
        resampler_->PushRow(row);
      } else {
        WriteRow(nextRow_++, row);
      }
    }
    queue_->Release();
  }
}

void TopLevelStream::WriteRow(std::uint32_t y, const std::uint8_t* bgra) noexcept {
  ConvertRow(bgra, width_, y, format_, dither_, levelBits_ + y * levelPitch_);
}

void TopLevelStream::Stop() noexcept {
  if (worker_.joinable()) {
    queue_->Close();
    worker_.join();
  }
  queue_.reset();
  resampler_.reset();
  texture_.reset();
  levelBits_ = nullptr;
}

}  // namespace d3dx9
