// Decoded rows straight into level 0 of a new texture, in its final format: resampled
// when the sizes differ and converted on a second thread while the reader decodes on the
// calling one, so neither the decoded image nor a BGRA8 copy of the level is ever whole.
// Images in the 16-bit formats, whose lower levels are made from BGRA8 with a dither,
// are kept whole instead, for BuildTextureLevels.
#pragma once

#include <d3d9.h>

#include "d3dx9/image_rows.h"
#include "d3dx9/row_queue.h"
#include "d3dx9/row_resampler.h"
#include "d3dx9/texel_conversion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace d3dx9 {

struct ReleaseTexture {
  void operator()(IDirect3DTexture9* texture) const { texture->Release(); }
};
using TexturePointer = std::unique_ptr<IDirect3DTexture9, ReleaseTexture>;

class TopLevelStream final : public RowSink {
 public:
  // Textures are made on `device`, which must outlive the stream.
  explicit TopLevelStream(IDirect3DDevice9* device) noexcept : device_(device) {}
  TopLevelStream(const TopLevelStream&) = delete;
  TopLevelStream& operator=(const TopLevelStream&) = delete;
  ~TopLevelStream() override { Stop(); }  // the worker is joined on every path

  // Makes the texture (full chain, the image's format), locks level 0 and starts the
  // worker. Refuses formats the loader cannot write (D3DXERR_INVALIDDATA), a texture the
  // device refuses (its result) and memory or a thread it cannot have (E_OUTOFMEMORY).
  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override;
  std::uint8_t* NextRow() noexcept override;
  void RowDone() noexcept override;
  ReadOutcome TakeImage(DecodedImage image) override;

  // Why Begin refused.
  HRESULT failure() const noexcept { return failure_; }
  // The image kept whole, if its format asked for that.
  std::optional<DecodedImage>& wholeImage() noexcept { return whole_; }
  // After the reader decoded every row: waits for the worker, unlocks level 0 and hands
  // over the texture, whose lower levels are not yet made; or, for an image kept whole,
  // leaves it in wholeImage() and hands over nothing.
  HRESULT Finish(TexturePointer* texture);

 private:
  // Level 0's rows from the queue until it ends; runs on the worker thread.
  void Consume() noexcept;
  void WriteRow(std::uint32_t y, const std::uint8_t* bgra) noexcept;
  // Joins the worker and drops what Begin made.
  void Stop() noexcept;
  bool Fail(HRESULT result) noexcept;

  IDirect3DDevice9* device_;
  HRESULT failure_ = D3D_OK;
  std::optional<DecodedImage> whole_;
  ImageSink collect_;  // rows of a 16-bit image
  bool collecting_ = false;

  TexturePointer texture_;
  D3DFORMAT format_ = D3DFMT_X8R8G8B8;
  Dither dither_ = Dither::kNone;
  std::uint32_t width_ = 0;
  std::uint8_t* levelBits_ = nullptr;
  std::size_t levelPitch_ = 0;
  std::uint32_t nextRow_ = 0;  // the worker's next destination row when not resampling
  std::optional<RowResampler> resampler_;
  std::optional<RowQueue> queue_;
  std::thread worker_;
};

}  // namespace d3dx9
