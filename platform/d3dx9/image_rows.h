// Streaming of decoded rows: readers that decode row by row hand each row to a sink as
// it is made, so a consumer can work on the image without it ever being whole in memory.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <cstdint>
#include <optional>

namespace d3dx9 {

// A 4:2:0 YCbCr picture's planes as a JPEG decoder writes them, rows padded to whole
// blocks: luma `lumaStride` bytes a row for `lumaRows` rows, and blue and red chroma
// `chromaStride` bytes a row for lumaRows / 2 rows. Of those, `chromaWidth` columns and
// `chromaHeight` rows hold the image's chroma, ceil(width / 2) by ceil(height / 2).
struct Ycc420Layout {
  std::uint32_t lumaStride, lumaRows, chromaStride, chromaWidth, chromaHeight;
};
struct Ycc420Planes {
  std::uint8_t* luma;
  std::uint8_t* blue;
  std::uint8_t* red;
};

// What a streaming read came to. kRefused: the reader gave up, for `error`, and the sink
// may have seen rows; kStopped: the sink's Begin refused.
struct ReadOutcome {
  enum class Kind : std::uint8_t { kDecoded, kRefused, kStopped };
  Kind kind;
  ReadError error;  // meaningful only when kRefused

  static constexpr ReadOutcome Decoded() { return {Kind::kDecoded, ReadError::kNotThisFormat}; }
  static constexpr ReadOutcome Refused(ReadError why) { return {Kind::kRefused, why}; }
  static constexpr ReadOutcome Stopped() { return {Kind::kStopped, ReadError::kNotThisFormat}; }
};

// Receives one image's rows, top first, each 8-bit B, G, R, A without padding (the same
// layout as DecodedImage). Begin may come again after rows when a reader failed and the
// next one tries the file. The row calls may not throw: they run between a library's
// setjmp and its error jumps.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once, before any row. False stops the reader (the sink keeps the reason).
  virtual bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept = 0;
  // Memory for the next row, width * 4 bytes, written until RowDone.
  virtual std::uint8_t* NextRow() noexcept = 0;
  // The row from the last NextRow is complete.
  virtual void RowDone() noexcept = 0;
  // After a true Begin for an X8R8G8B8 image: the sink's own rows as B, G, R, 3 bytes a
  // pixel, `width * 3` bytes apart, top first, for a reader that can write that form
  // straight into them in place of NextRow and RowDone. Null when the sink takes only
  // BGRA rows.
  virtual std::uint8_t* BgrRows() noexcept { return nullptr; }
  // After a true Begin for an X8R8G8B8 image that a JPEG holds as 4:2:0 YCbCr: planes
  // of the given layout that the sink keeps, for the reader to write the samples into
  // as the library decodes them, in place of any other rows. The sink then makes each
  // pixel's B, G, R from them as the library would have. Nullopt when it takes rows.
  virtual std::optional<Ycc420Planes> KeepYcc420(const Ycc420Layout& /*layout*/) noexcept {
    return std::nullopt;
  }
  // A reader that decodes whole images hands the image over here; by default its rows
  // are sent through the calls above. kStopped when Begin refuses, else kDecoded.
  virtual ReadOutcome TakeImage(DecodedImage image);
};

// Collects the rows into a whole DecodedImage.
class ImageSink final : public RowSink {
 public:
  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override;
  std::uint8_t* NextRow() noexcept override;
  void RowDone() noexcept override { ++rowsDone_; }
  ReadOutcome TakeImage(DecodedImage image) override;

  // True when Begin could not allocate the image.
  bool outOfMemory() const noexcept { return outOfMemory_; }
  DecodedImage& image() noexcept { return image_; }

 private:
  DecodedImage image_;
  std::uint32_t rowsDone_ = 0;
  bool outOfMemory_ = false;
};

}  // namespace d3dx9
