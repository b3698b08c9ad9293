#include "d3dx9/read_ppm.h"

#include "d3dx9/byte_reader.h"
#include "d3dx9/image_pixels.h"

namespace d3dx9 {
namespace {

constexpr std::uint32_t kMaxMaxval = 65535;

bool IsSpace(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The header and the ASCII raster share one tokenizer over a bounded cursor.
class Tokens {
 public:
  explicit Tokens(ByteReader& reader) : reader_(reader) {}

  // Skips whitespace and comments, then reads a decimal number of at most `limit`;
  // false at the end of data, on anything but a digit, or past the limit.
  bool Number(std::uint64_t limit, std::uint64_t& out) {
    SkipSpaceAndComments();
    std::uint64_t value = 0;
    int digits = 0;
    std::uint8_t c = 0;
    while (reader_.PeekU8(c) && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > limit) return false;
      reader_.Skip(1);
      ++digits;
    }
    if (digits == 0) return false;
    out = value;
    return true;
  }

  // After the maxval one whitespace byte (or a comment and its line end) separates the
  // header from a binary raster, whose first byte may itself look like whitespace.
  bool SingleSpace() {
    std::uint8_t c = 0;
    if (!reader_.ReadU8(c)) return false;
    if (c != '#') return IsSpace(c);
    while (reader_.ReadU8(c)) {
      if (c == '\n' || c == '\r') return true;
    }
    return false;
  }

 private:
  void SkipSpaceAndComments() {
    std::uint8_t c = 0;
    while (reader_.PeekU8(c)) {
      if (c == '#') {
        while (reader_.ReadU8(c) && c != '\n' && c != '\r') {
        }
      } else if (IsSpace(c)) {
        reader_.Skip(1);
      } else {
        return;
      }
    }
  }

  ByteReader& reader_;
};

void PutSample(DecodedImage& image, std::uint64_t sample, std::uint64_t value,
               std::uint64_t maxval) {
  // Samples come red, green, blue; the image holds blue, green, red.
  const std::uint64_t pixel = sample / 3;
  image.bgra[pixel * 4 + (2 - sample % 3)] = ScaleToByte(value, maxval);
}

}  // namespace

ReadResult ReadPpm(FileBytes file) {
  ByteReader reader(file);
  std::uint8_t p = 0, kind = 0;
  if (!reader.ReadU8(p) || !reader.ReadU8(kind) || p != 'P' || (kind != '3' && kind != '6')) {
    return ReadError::kNotThisFormat;
  }
  std::uint8_t afterMagic = 0;
  if (!reader.PeekU8(afterMagic) || (!IsSpace(afterMagic) && afterMagic != '#')) {
    return ReadError::kNotThisFormat;
  }
  Tokens tokens(reader);
  std::uint64_t width = 0, height = 0, maxval = 0;
  if (!tokens.Number(kMaxImagePixels, width) || !tokens.Number(kMaxImagePixels, height) ||
      !tokens.Number(kMaxMaxval, maxval) || maxval == 0 || !tokens.SingleSpace()) {
    return ReadError::kBadHeader;
  }
  if (!IsAcceptableImageSize(width, height)) return ReadError::kBadSize;
  const std::uint64_t samples = width * height * 3;
  const bool binary = kind == '6';
  const std::uint64_t sampleBytes = maxval > 255 ? 2 : 1;
  // An ASCII sample takes at least a digit and a separator (the last needs no separator).
  const std::uint64_t leastData = binary ? samples * sampleBytes : samples * 2 - 1;
  if (leastData > reader.remaining()) return ReadError::kTruncated;

  auto image = AllocateImage(width, height, D3DFMT_X8R8G8B8);
  if (!image) return ReadError::kOutOfMemory;
  for (std::uint64_t i = 0; i < samples; ++i) {
    std::uint64_t value = 0;
    if (binary) {
      std::uint8_t byte = 0;
      std::uint16_t word = 0;
      if (sampleBytes == 1 ? !reader.ReadU8(byte) : !reader.ReadU16BigEndian(word)) {
        return ReadError::kTruncated;
      }
      value = sampleBytes == 1 ? byte : word;
      if (value > maxval) return ReadError::kCorrupt;
    } else if (!tokens.Number(maxval, value)) {
      return ReadError::kCorrupt;
    }
    PutSample(*image, i, value, maxval);
  }
  return std::move(*image);
}

}  // namespace d3dx9
