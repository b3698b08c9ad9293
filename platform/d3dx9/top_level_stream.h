// Decoded rows into a new texture's top level, by one of four ways chosen once the
// reader gives the image's size and format:
//   - an image of the texture's own size: each row converted into level 0;
//   - one of another size onto a level of at most kMaxResampledTexels: the rows
//     resampled into level 0 on a second thread while the reader decodes;
//   - one onto a larger level: the decoded picture kept, written straight into by a
//     reader that can, and the resampled level worked out from it when read
//     (ResampledTexels), so the level is never made in full unless a caller needs it
//     stored;
//   - one in a 16-bit format, whose lower levels are made from BGRA8 with a dither:
//     kept whole, for BuildTextureLevels.
#pragma once

#include <d3d9.h>

#include "common/background_fault_in.h"
#include "common/shared_page_allocator.h"
#include "common/thread.h"
#include "d3dx9/image_rows.h"
#include "d3dx9/resample.h"
#include "d3dx9/resampled_texels.h"
#include "d3dx9/row_queue.h"
#include "d3dx9/row_resampler.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace d3dx9 {

// The largest resampled level made whole as the rows come. A frame reads about half
// a million texels; working one out from the kept picture costs several times what
// making it in a whole-level resample does, so below this the whole level is cheaper
// (measured: a 1024 x 1024 level costs less made whole, a 2048 x 2048 one worked out).
inline constexpr std::uint64_t kMaxResampledTexels = std::uint64_t{1} << 21;

struct ReleaseTexture {
  void operator()(IDirect3DTexture9* texture) const { texture->Release(); }
};
using TexturePointer = std::unique_ptr<IDirect3DTexture9, ReleaseTexture>;

// Rows into a texture made (full chain, the image's format) at Begin. Begin refuses a
// texture the device refuses (its result) and memory it cannot have (E_OUTOFMEMORY).
class TextureRows : public RowSink {
 public:
  // Textures are made on `device`, which must outlive the sink.
  explicit TextureRows(IDirect3DDevice9* device) noexcept : device_(device) {}
  HRESULT failure() const noexcept { return failure_; }

 protected:
  bool Create(TextureSize size, D3DFORMAT format) noexcept;
  bool Fail(HRESULT result) noexcept;

  IDirect3DDevice9* device_;
  HRESULT failure_ = D3D_OK;
  TexturePointer texture_;
  // The one row the reader writes, reused.
  platform::SharedPageVector<std::uint8_t> row_;
  std::uint32_t nextRow_ = 0;
};

// Each row converted into level 0, which has the image's size.
class LevelRows final : public TextureRows {
 public:
  using TextureRows::TextureRows;
  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override;
  std::uint8_t* NextRow() noexcept override { return row_.data(); }
  void RowDone() noexcept override;
  // Unlocks level 0 and hands the texture over.
  HRESULT Finish(TexturePointer* texture);

 private:
  D3DFORMAT format_ = D3DFMT_X8R8G8B8;
  std::uint32_t width_ = 0;
  std::uint8_t* levelBits_ = nullptr;
  std::size_t levelPitch_ = 0;
};

// The rows resampled into level 0, of another size, on a worker thread fed through a
// queue while the reader decodes on the calling one. Begin also refuses a thread it
// cannot have (E_OUTOFMEMORY).
class ResampledRows final : public TextureRows {
 public:
  using TextureRows::TextureRows;
  ResampledRows(const ResampledRows&) = delete;
  ResampledRows& operator=(const ResampledRows&) = delete;
  ~ResampledRows() override { Stop(); }  // the worker is joined on every path

  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override;
  std::uint8_t* NextRow() noexcept override { return queue_->NextRow(); }
  void RowDone() noexcept override { queue_->RowDone(); }
  // Waits for the worker, unlocks level 0 and hands the texture over.
  HRESULT Finish(TexturePointer* texture);

 private:
  // The queue's rows into the resampler until it ends; runs on the worker thread.
  void Consume() noexcept;
  // Joins the worker and drops what Begin made.
  void Stop() noexcept;

  std::optional<RowResampler> resampler_;
  std::optional<RowQueue> queue_;
  platform::Thread worker_;
};

// The picture kept for a top level of another size, worked out from it later. Its
// memory is faulted in on a second thread while the reader decodes: at Begin, or for
// an X8R8G8B8 picture once the reader has chosen what it writes (its rows, B, G, R,
// or a JPEG's planes); one written as BGRA rows then, a CMYK JPEG, faults as it goes.
class PictureRows final : public TextureRows {
 public:
  using TextureRows::TextureRows;
  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override;
  std::uint8_t* NextRow() noexcept override { return row_.data(); }
  void RowDone() noexcept override { picture_->PutRow(nextRow_++, row_.data()); }
  std::uint8_t* BgrRows() noexcept override;
  std::optional<Ycc420Planes> KeepYcc420(const Ycc420Layout& layout) noexcept override;
  // Keeps the image itself, uncopied.
  ReadOutcome TakeImage(DecodedImage image) override;
  // Hands the texture over, its top level yet to be worked out from `picture`.
  HRESULT Finish(TexturePointer* texture, std::unique_ptr<ResampledTexels>* picture);

 private:
  void StartFaultIn() noexcept;

  std::unique_ptr<ResampledTexels> picture_;
  std::optional<platform::BackgroundFaultIn> faultIn_;  // ends before picture_ goes
};

class TopLevelStream final : public RowSink {
 public:
  // Textures are made on `device`, which must outlive the stream.
  explicit TopLevelStream(IDirect3DDevice9* device) noexcept
      : levelRows_(device), resampledRows_(device), pictureRows_(device) {}
  TopLevelStream(const TopLevelStream&) = delete;
  TopLevelStream& operator=(const TopLevelStream&) = delete;

  // Chooses the way for the image and starts it. Refuses formats the loader cannot
  // write (D3DXERR_INVALIDDATA) and what the chosen way refuses.
  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override;
  std::uint8_t* NextRow() noexcept override { return rows_->NextRow(); }
  void RowDone() noexcept override { rows_->RowDone(); }
  std::uint8_t* BgrRows() noexcept override { return rows_->BgrRows(); }
  std::optional<Ycc420Planes> KeepYcc420(const Ycc420Layout& layout) noexcept override {
    return rows_->KeepYcc420(layout);
  }
  ReadOutcome TakeImage(DecodedImage image) override;

  // Why Begin refused.
  HRESULT failure() const noexcept { return failure_; }
  // After the reader decoded every row: hands over the texture, whose lower levels are
  // not yet made, and the picture its top level is to be worked out from when the
  // sizes differ; or, for an image kept whole, leaves it in wholeImage() and hands
  // over nothing.
  HRESULT Finish(TexturePointer* texture, std::unique_ptr<ResampledTexels>* picture);
  // The image kept whole, if its format asked for that.
  std::optional<DecodedImage>& wholeImage() noexcept { return whole_; }

 private:
  enum class Way { kLevel, kResampled, kPicture, kWhole };
  // The way for an image, with its top level's size; false for a format the loader
  // cannot write.
  bool Choose(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept;

  LevelRows levelRows_;
  ResampledRows resampledRows_;
  PictureRows pictureRows_;
  ImageSink wholeRows_;
  Way way_ = Way::kLevel;
  RowSink* rows_ = &levelRows_;
  HRESULT failure_ = D3D_OK;
  std::optional<DecodedImage> whole_;
};

}  // namespace d3dx9
