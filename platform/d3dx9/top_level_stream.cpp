/*
 * Turns decoded image rows into a texture's top level, choosing one of four routes from the format
 * and size. Rows are converted straight into the locked level when the size already fits,
 * resampled into it on a worker thread when the result is small enough, or kept as a picture that
 * is handed over beside the texture. Two-byte formats are kept as a whole image instead. Begin or
 * TakeImage selects the route, and Finish then hands over its result. A failed start leaves its
 * HRESULT in failure_.
 */
#include "d3dx9/top_level_stream.h"

#include "d3dx9/texel_conversion.h"

#include <d3dx9.h>

#include <new>
#include <utility>

namespace d3dx9 {
namespace {

// Rows go to the worker 16 at a time, with room for 6 such chunks in flight: a few
// milliseconds of decoding, so neither thread waits on the other's jitter.
constexpr std::uint32_t kRowsPerChunk = 16;
// Together the chunks hold 96 rows; at 4 bytes a pixel, a source 1000 pixels wide needs 384,000
// bytes.
constexpr std::uint32_t kChunks = 6;

}  // namespace

// Returns false so that a Begin can record the error, drop the texture and leave in one statement.
bool TextureRows::Fail(HRESULT result) noexcept {
  texture_.reset();
  failure_ = result;
  return false;
}

// Clears what an earlier image left before creating the new texture. The level count of 0 asks for
// the full mip chain, so 256x128 gets 9 levels; the managed pool keeps the levels lockable.
bool TextureRows::Create(TextureSize size, D3DFORMAT format) noexcept {
  texture_.reset();
  failure_ = D3D_OK;
  nextRow_ = 0;
  IDirect3DTexture9* created = nullptr;
  const HRESULT made = device_->CreateTexture(size.width, size.height, 0, 0, format,
                                              D3DPOOL_MANAGED, &created, nullptr);
  if (FAILED(made)) return Fail(made);
  texture_.reset(created);
  return true;
}

// Leaves level 0 locked on success, because RowDone writes through levelBits_ until Finish unlocks
// it.
bool LevelRows::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  if (!Create({width, height}, format)) return false;
  D3DLOCKED_RECT locked{};
  if (const HRESULT result = texture_->LockRect(0, &locked, nullptr, 0); FAILED(result)) {
    return Fail(result);
  }
  try {
    row_.resize(std::size_t{width} * 4);
  } catch (const std::bad_alloc&) {
    // The exception has to end here: leaving a noexcept function would terminate the program.
    return Fail(E_OUTOFMEMORY);
  }
  format_ = format;
  width_ = width;
  levelBits_ = static_cast<std::uint8_t*>(locked.pBits);
  levelPitch_ = static_cast<std::size_t>(locked.Pitch);
  return true;
}

// Converts the BGRA row in row_ into the next level row, stepping by the pitch rather than the
// width. Nothing checks nextRow_ against the height, so it must run at most once per image row.
void LevelRows::RowDone() noexcept {
  ConvertRow(row_.data(), width_, nextRow_, format_, Dither::kNone,
             levelBits_ + nextRow_ * levelPitch_);
  ++nextRow_;
}

// Needs a successful Begin. If unlocking fails, the texture stays here and *texture is left
// unchanged.
HRESULT LevelRows::Finish(TexturePointer* texture) {
  const HRESULT unlocked = texture_->UnlockRect(0);
  if (FAILED(unlocked)) return unlocked;
  *texture = std::move(texture_);
  return D3D_OK;
}

bool ResampledRows::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  // A worker from an earlier image may still be writing into the old texture, so it must end
  // before Create releases that texture.
  Stop();
  const TextureSize size = ChooseTextureSize(width, height, DeviceTextureLimits());
  if (!Create(size, format)) return false;
  D3DLOCKED_RECT locked{};
  if (const HRESULT result = texture_->LockRect(0, &locked, nullptr, 0); FAILED(result)) {
    return Fail(result);
  }
  auto* bits = static_cast<std::uint8_t*>(locked.pBits);
  const auto pitch = static_cast<std::size_t>(locked.Pitch);
  try {
    resampler_.emplace(width, height, size.width, size.height,
                       [bits, pitch, size, format](std::uint32_t y, const std::uint8_t* bgra) {
                         ConvertRow(bgra, size.width, y, format, Dither::kNone, bits + y * pitch);
                       });
    queue_.emplace(std::size_t{width} * 4, kRowsPerChunk, kChunks);
  } catch (const std::bad_alloc&) {
    // Stop precedes Fail because the resampler's callback holds a pointer into the locked level
    // that Fail releases.
    Stop();
    return Fail(E_OUTOFMEMORY);
  }
  // Started last, since Consume uses both queue_ and resampler_ from its first step.
  worker_ = platform::Thread::Run<&ResampledRows::Consume>(this);
  if (!worker_.Started()) {
    Stop();
    return Fail(E_OUTOFMEMORY);
  }
  return true;
}

// Runs on the worker until Take returns a chunk with no rows. A chunk is released only after its
// last row is pushed, as its memory may then be refilled.
void ResampledRows::Consume() noexcept {
  for (RowQueue::Chunk chunk = queue_->Take(); chunk.count != 0; chunk = queue_->Take()) {
    for (std::uint32_t i = 0; i < chunk.count; ++i) {
      resampler_->PushRow(chunk.rows + i * queue_->rowBytes());
    }
    queue_->Release();
  }
}

// Does no more than clear the members when no worker is running. Otherwise the join must come
// before the resets, because Consume still uses both objects.
void ResampledRows::Stop() noexcept {
  if (worker_.Started()) {
    queue_->Close();
    worker_.Join();
  }
  queue_.reset();
  resampler_.reset();
}

HRESULT ResampledRows::Finish(TexturePointer* texture) {
  queue_->Finish();
  // The worker writes through the locked pointer, so it has to be done before UnlockRect.
  worker_.Join();
  Stop();
  const HRESULT unlocked = texture_->UnlockRect(0);
  if (FAILED(unlocked)) return unlocked;
  *texture = std::move(texture_);
  return D3D_OK;
}

bool PictureRows::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  // Dropped before picture_, whose kept rows it was built on; TakeImage and Finish keep the same
  // order.
  faultIn_.reset();
  picture_.reset();
  const TextureSize size = ChooseTextureSize(width, height, DeviceTextureLimits());
  if (!Create(size, format)) return false;
  try {
    row_.resize(std::size_t{width} * 4);
    picture_ = std::make_unique<ResampledTexels>(width, height, format, size);
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY);
  }
  // For X8R8G8B8 this waits until BgrRows or a successful KeepYcc420 shows which storage will be
  // used.
  if (format != D3DFMT_X8R8G8B8) StartFaultIn();
  return true;
}

// Repeated calls do nothing until faultIn_ is reset, so several callers can ask for it.
void PictureRows::StartFaultIn() noexcept {
  if (!faultIn_) faultIn_.emplace(picture_->keptRows());
}

std::uint8_t* PictureRows::BgrRows() noexcept {
  StartFaultIn();
  return picture_->BgrRows();
}

std::optional<Ycc420Planes> PictureRows::KeepYcc420(const Ycc420Layout& layout) noexcept {
  std::optional<Ycc420Planes> planes = picture_->KeepYcc420(layout);
  if (planes) StartFaultIn();
  return planes;
}

// The size is computed before the image is moved from. Unlike Begin, this lets bad_alloc reach the
// caller.
ReadOutcome PictureRows::TakeImage(DecodedImage image) {
  faultIn_.reset();
  picture_.reset();
  const TextureSize size = ChooseTextureSize(image.width, image.height, DeviceTextureLimits());
  if (!Create(size, image.format)) return ReadOutcome::Stopped();
  picture_ = std::make_unique<ResampledTexels>(std::move(image), size);
  return ReadOutcome::Decoded();
}

// The level was never locked or filled here, so there is nothing to unlock and the caller needs
// the picture as well as the texture.
HRESULT PictureRows::Finish(TexturePointer* texture, std::unique_ptr<ResampledTexels>* picture) {
  faultIn_.reset();
  *texture = std::move(texture_);
  *picture = std::move(picture_);
  return D3D_OK;
}

// Sets way_ and rows_ together, and both Begin and TakeImage go through it. A format with 0 loader
// bytes per texel is refused and leaves the previous route in place.
bool TopLevelStream::Choose(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  whole_.reset();
  failure_ = D3D_OK;
  switch (LoaderBytesPerTexel(format)) {
    case 0:
      failure_ = D3DXERR_INVALIDDATA;
      return false;
    case 2:
      way_ = Way::kWhole;
      rows_ = &wholeRows_;
      return true;
    default: {
      const TextureSize size = ChooseTextureSize(width, height, DeviceTextureLimits());
      if (size.width == width && size.height == height) {
        way_ = Way::kLevel;
        rows_ = &levelRows_;
      } else if (std::uint64_t{size.width} * size.height <= kMaxResampledTexels) {
        way_ = Way::kResampled;
        rows_ = &resampledRows_;
      } else {
        way_ = Way::kPicture;
        rows_ = &pictureRows_;
      }
      return true;
    }
  }
}

bool TopLevelStream::Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept {
  if (!Choose(width, height, format)) return false;
  if (rows_->Begin(width, height, format)) return true;
  switch (way_) {
    case Way::kLevel:
      failure_ = levelRows_.failure();
      break;
    case Way::kResampled:
      failure_ = resampledRows_.failure();
      break;
    case Way::kPicture:
      failure_ = pictureRows_.failure();
      break;
    case Way::kWhole:
      failure_ = E_OUTOFMEMORY;
      break;
  }
  return false;
}

// Takes an image that is already decoded. The whole and picture routes keep it as it is; the level
// and resampled routes leave it to the base class.
ReadOutcome TopLevelStream::TakeImage(DecodedImage image) {
  if (!Choose(image.width, image.height, image.format)) return ReadOutcome::Stopped();
  switch (way_) {
    case Way::kWhole:
      whole_ = std::move(image);
      return ReadOutcome::Decoded();
    case Way::kPicture: {
      const ReadOutcome outcome = pictureRows_.TakeImage(std::move(image));
      failure_ = pictureRows_.failure();
      return outcome;
    }
    case Way::kLevel:
    case Way::kResampled:
      break;
  }
  return RowSink::TakeImage(std::move(image));
}

HRESULT TopLevelStream::Finish(TexturePointer* texture, std::unique_ptr<ResampledTexels>* picture) {
  switch (way_) {
    case Way::kWhole:
      // An image from TakeImage is already in whole_; otherwise the rows gathered by wholeRows_
      // are used. Neither output pointer is set on this route.
      if (!whole_) whole_ = std::move(wholeRows_.image());
      return D3D_OK;
    case Way::kPicture:
      return pictureRows_.Finish(texture, picture);
    case Way::kResampled:
      return resampledRows_.Finish(texture);
    case Way::kLevel:
      break;
  }
  return levelRows_.Finish(texture);
}

}  // namespace d3dx9
