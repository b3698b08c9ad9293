// Why a reader refused a file: one named reason for each way a file can fail, so the
// loader can say what went wrong and tests can tell one refusal from another.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace d3dx9 {

enum class ReadError : std::uint8_t {
  kNotThisFormat,  // the bytes are not a file of the reader's kind
  kUnsupported,    // a variant of the format that the reader does not decode
  kBadHeader,      // the header contradicts itself or the file
  kBadSize,        // no pixels, or more than kMaxImagePixels
  kOverBudget,     // the header asks for more pixels or work than the file's data can justify
  kTruncated,      // the file ends before the pixel data does
  kCorrupt,        // the pixel data is damaged
  kOutOfMemory,
};

// A short English phrase for `error`, such as "the file ends before its pixels do".
const char* ReadErrorText(ReadError error);

// A whole-image reader's verdict: the image, or why there is none. Reads like an
// optional: test it, then use * or ->.
class ReadResult {
 public:
  ReadResult(DecodedImage image) : image_(std::move(image)) {}  // NOLINT: implicit by design
  ReadResult(ReadError error) : error_(error) {}                // NOLINT: implicit by design

  bool has_value() const { return image_.has_value(); }
  explicit operator bool() const { return image_.has_value(); }
  DecodedImage& operator*() { return *image_; }
  const DecodedImage& operator*() const { return *image_; }
  DecodedImage* operator->() { return &*image_; }
  const DecodedImage* operator->() const { return &*image_; }
  // Why the file was refused; meaningful only when there is no image.
  ReadError error() const { return error_; }

 private:
  std::optional<DecodedImage> image_;
  ReadError error_ = ReadError::kNotThisFormat;
};

}  // namespace d3dx9
