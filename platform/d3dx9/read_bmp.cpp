#include "d3dx9/read_bmp.h"

#include "d3dx9/byte_reader.h"
#include "d3dx9/decode_budget.h"
#include "d3dx9/image_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace d3dx9 {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::uint64_t kFileHeaderSize = 14;

using Colour = std::array<std::uint8_t, 4>;  // B, G, R, A
// Every possible index has an entry: those past the file's palette stay opaque black.
using Palette = std::array<Colour, 256>;

struct InfoHeader {
  std::uint32_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows stored top-down
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t sizeImage = 0;
  std::uint32_t coloursUsed = 0;
  std::array<std::uint32_t, 4> headerMasks{};  // red, green, blue, alpha (52 bytes and up)
};

bool IsOs2Version2(std::uint32_t headerSize) { return headerSize == 16 || headerSize == 64; }

bool IsBitFields(std::uint32_t compression) {
  return compression == kBiBitfields || compression == kBiAlphaBitfields;
}

// The info header, or nullopt when the file ends inside it; `known` is false for a
// header size no version of the format has.
std::optional<InfoHeader> ReadInfoHeader(ByteReader& reader, bool& known) {
  InfoHeader header;
  known = true;
  if (!reader.ReadU32(header.size)) return std::nullopt;
  switch (header.size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: known = false; return header;
  }
  if (header.size == 12) {
    std::uint16_t width = 0, height = 0;
    if (!reader.ReadU16(width) || !reader.ReadU16(height) || !reader.ReadU16(header.planes) ||
        !reader.ReadU16(header.bitCount)) {
      return std::nullopt;
    }
    header.width = width;
    header.height = height;
    return header;
  }
  std::int32_t width = 0, height = 0;
  if (!reader.ReadI32(width) || !reader.ReadI32(height) || !reader.ReadU16(header.planes) ||
      !reader.ReadU16(header.bitCount)) {
    return std::nullopt;
  }
  header.width = width;
  header.height = height;
  if (header.size >= 40) {
    if (!reader.ReadU32(header.compression) || !reader.ReadU32(header.sizeImage) ||
        !reader.Skip(8) || !reader.ReadU32(header.coloursUsed) || !reader.Skip(4)) {
      return std::nullopt;
    }
  }
  if (header.size >= 52 && !IsOs2Version2(header.size)) {
    const int count = header.size >= 56 ? 4 : 3;
    for (int i = 0; i < count; ++i) {
      if (!reader.ReadU32(header.headerMasks[i])) return std::nullopt;
    }
  }
  return header;
}

bool IsAcceptedEncoding(const InfoHeader& header) {
  const std::uint16_t bits = header.bitCount;
  switch (header.compression) {
    case kBiRgb:
      return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
             bits == 32;
    case kBiRle8: return bits == 8 && header.size != 12;
    case kBiRle4: return bits == 4 && header.size != 12;
    case kBiBitfields:
      // OS/2 2.x uses this value for Huffman 1D.
      return (bits == 16 || bits == 32) && header.size != 12 && !IsOs2Version2(header.size);
    case kBiAlphaBitfields:
      return (bits == 16 || bits == 32) && (header.size == 40 || header.size >= 56) &&
             !IsOs2Version2(header.size);
    default: return false;
  }
}

bool IsRle(const InfoHeader& header) {
  return header.compression == kBiRle8 || header.compression == kBiRle4;
}

// Red, green, blue and alpha masks of a 16- or 32-bit bitmap. A plain 32-bit pixel's
// fourth byte is offered as alpha: the alpha rule decides whether it is one.
struct Masks {
  ChannelMask red, green, blue, alpha;
};

std::optional<Masks> MakeMasks(std::array<std::uint32_t, 4> raw, std::uint16_t bitCount) {
  if (bitCount == 16) {
    for (std::uint32_t mask : raw) {
      if (mask > 0xFFFF) return std::nullopt;
    }
  }
  auto red = ChannelMask::From(raw[0]);
  auto green = ChannelMask::From(raw[1]);
  auto blue = ChannelMask::From(raw[2]);
  auto alpha = ChannelMask::From(raw[3]);
  if (!red || !green || !blue || !alpha) return std::nullopt;
  if (!AreUsableColourMasks(*red, *green, *blue, *alpha)) return std::nullopt;
  return Masks{*red, *green, *blue, *alpha};
}

// Reads the masks that belong to `header`; for a 40-byte header with bit fields they
// follow the header, and `reader` must stand there.
std::optional<Masks> ReadMasks(const InfoHeader& header, ByteReader& reader) {
  std::array<std::uint32_t, 4> raw{};
  if (!IsBitFields(header.compression)) {
    if (header.bitCount == 16) raw = {0x7C00, 0x03E0, 0x001F, 0};
    else raw = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  } else if (header.size == 40) {
    const int count = header.compression == kBiAlphaBitfields ? 4 : 3;
    for (int i = 0; i < count; ++i) {
      if (!reader.ReadU32(raw[i])) return std::nullopt;
    }
  } else {
    raw = header.headerMasks;
  }
  return MakeMasks(raw, header.bitCount);
}

std::uint64_t ExtraMaskBytes(const InfoHeader& header) {
  if (header.size != 40 || !IsBitFields(header.compression)) return 0;
  return header.compression == kBiAlphaBitfields ? 16 : 12;
}

struct PaletteInfo {
  Palette colours;
  bool grey = true;
};

PaletteInfo ReadPalette(ByteReader& reader, std::uint64_t count, std::uint64_t entrySize) {
  PaletteInfo palette;
  palette.colours.fill(Colour{0, 0, 0, 255});
  for (std::uint64_t i = 0; i < count; ++i) {
    FileBytes entry;
    reader.ReadBytes(entrySize, entry);  // the caller proved the entries are in the file
    palette.colours[i] = Colour{entry[0], entry[1], entry[2], 255};
    palette.grey = palette.grey && entry[0] == entry[1] && entry[1] == entry[2];
  }
  return palette;
}

void PutColour(DecodedImage& image, std::uint64_t x, std::uint64_t y, const Colour& colour) {
  std::memcpy(&image.bgra[(y * image.width + x) * 4], colour.data(), 4);
}

// Walks an RLE4 or RLE8 stream over a bottom-up image. With `image` null it only proves the
// stream sound (every run inside the image, and an end-of-bitmap or all rows done before the
// data ends); with `image` it writes the palette's colours.
bool WalkRle(FileBytes data, std::uint64_t width, std::uint64_t height, bool fourBit,
             const Palette& palette, DecodedImage* image) {
  ByteReader reader(data);
  std::uint64_t x = 0, y = 0;  // y counts rows from the bottom
  const auto put = [&](std::uint8_t index) {
    if (image) PutColour(*image, x, height - 1 - y, palette[index]);
    ++x;
  };
  for (;;) {
    std::uint8_t count = 0, value = 0;
    if (!reader.ReadU8(count) || !reader.ReadU8(value)) return y >= height;
    if (count > 0) {  // a run of one index, or of two alternating nibbles
      if (y >= height || x + count > width) return false;
      for (std::uint8_t i = 0; i < count; ++i) {
        put(!fourBit ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        if (++y > height) return false;
        break;
      case 1:  // end of bitmap
        return true;
      case 2: {  // delta
        std::uint8_t dx = 0, dy = 0;
        if (!reader.ReadU8(dx) || !reader.ReadU8(dy)) return false;
        x += dx;
        y += dy;
        if (x > width || y > height) return false;
        break;
      }
      default: {  // `value` literal indices, padded to a 16-bit boundary
        const std::uint64_t bytes = fourBit ? (value + 1) / 2 : value;
        FileBytes literal;
        if (!reader.ReadBytes(bytes + bytes % 2, literal)) return false;
        if (y >= height || x + value > width) return false;
        for (std::uint8_t i = 0; i < value; ++i) {
          put(!fourBit ? literal[i]
                        : (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F));
        }
        break;
      }
    }
  }
}

ReadResult DecodeRle(FileBytes data, std::uint64_t width, std::uint64_t height, bool fourBit,
                     const PaletteInfo& palette) {
  if (!WalkRle(data, width, height, fourBit, palette.colours, nullptr)) {
    return ReadError::kCorrupt;
  }
  // Deltas and an early end of bitmap let a few bytes claim any size, which all has to
  // be filled.
  if (width * height > BudgetForFile(data.size()).maxPixels) return ReadError::kOverBudget;
  auto image = AllocateImage(width, height, palette.grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8,
                             palette.colours[0]);
  if (!image) return ReadError::kOutOfMemory;
  WalkRle(data, width, height, fourBit, palette.colours, &*image);
  return std::move(*image);
}

// Uncompressed rows: `pixels` holds every row, `stride` bytes apart (the last may lack
// its padding).
ReadResult DecodeIndexed(FileBytes pixels, std::uint64_t stride, std::uint64_t width,
                         std::uint64_t height, bool topDown, std::uint16_t bits,
                         const PaletteInfo& palette) {
  auto image = AllocateImage(width, height, palette.grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8);
  if (!image) return ReadError::kOutOfMemory;
  const unsigned indexMask = (1u << bits) - 1;
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* source = pixels.data() + row * stride;
    const std::uint64_t y = topDown ? row : height - 1 - row;
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint64_t bit = x * bits;
      const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
      PutColour(*image, x, y, palette.colours[(source[bit / 8] >> shift) & indexMask]);
    }
  }
  return std::move(*image);
}

ReadResult DecodeTrueColour(FileBytes pixels, std::uint64_t stride, std::uint64_t width,
                            std::uint64_t height, bool topDown, std::uint16_t bits,
                            const Masks& masks) {
  // Every 16-bit bitmap gives X1R5G5B5, whatever its masks: channels wider than five
  // bits and alpha do not survive the texture.
  const D3DFORMAT opaqueFormat = bits == 16 ? D3DFMT_X1R5G5B5 : D3DFMT_X8R8G8B8;
  auto image = AllocateImage(width, height, opaqueFormat);
  if (!image) return ReadError::kOutOfMemory;
  const std::uint64_t bytesPerPixel = bits / 8;
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* source = pixels.data() + row * stride;
    const std::uint64_t y = topDown ? row : height - 1 - row;
    std::uint8_t* target = &image->bgra[y * width * 4];
    for (std::uint64_t x = 0; x < width; ++x, source += bytesPerPixel, target += 4) {
      if (bits == 24) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
        continue;
      }
      std::uint32_t value = source[0] | static_cast<std::uint32_t>(source[1]) << 8;
      if (bits == 32) {
        value |= static_cast<std::uint32_t>(source[2]) << 16 |
                 static_cast<std::uint32_t>(source[3]) << 24;
      }
      target[0] = masks.blue.Extract(value, 0);
      target[1] = masks.green.Extract(value, 0);
      target[2] = masks.red.Extract(value, 0);
      target[3] = bits == 32 ? masks.alpha.Extract(value, 255) : 255;
    }
  }
  if (bits == 32 && masks.alpha.present()) SettleAlpha(*image, opaqueFormat);
  return std::move(*image);
}

}  // namespace

ReadResult ReadBitmapBody(FileBytes file, std::uint64_t infoOffset,
                          std::optional<std::uint64_t> pixelOffset) {
  const bool headerless = !pixelOffset.has_value();
  // Without a file header nothing but a plausible info header says that this is a
  // bitmap, so until one is read every refusal is "not a bitmap".
  const auto refuseHeader = [headerless](ReadError error) {
    return headerless ? ReadError::kNotThisFormat : error;
  };
  ByteReader reader(file);
  if (!reader.Seek(infoOffset)) return refuseHeader(ReadError::kTruncated);
  bool known = false;
  const auto header = ReadInfoHeader(reader, known);
  if (!header) return refuseHeader(ReadError::kTruncated);
  if (!known || header->planes != 1) return refuseHeader(ReadError::kBadHeader);
  if (!IsAcceptedEncoding(*header)) return refuseHeader(ReadError::kUnsupported);
  if (headerless && header->size != 12 && header->size != 40 && header->size != 108 &&
      header->size != 124) {
    return ReadError::kNotThisFormat;
  }
  const bool topDown = header->height < 0;
  const std::uint64_t width = header->width > 0 ? static_cast<std::uint64_t>(header->width) : 0;
  const std::uint64_t height = static_cast<std::uint64_t>(topDown ? -header->height
                                                                   : header->height);
  if (!IsAcceptableImageSize(width, height)) return refuseHeader(ReadError::kBadSize);
  if (topDown && IsRle(*header)) return refuseHeader(ReadError::kBadHeader);

  if (!reader.Seek(infoOffset + header->size)) return refuseHeader(ReadError::kTruncated);
  std::optional<Masks> masks;
  if (header->bitCount >= 16 && header->bitCount != 24) {
    masks = ReadMasks(*header, reader);
    if (!masks) return refuseHeader(ReadError::kBadHeader);
  }
  const std::uint64_t paletteStart = infoOffset + header->size + ExtraMaskBytes(*header);
  const std::uint64_t entrySize = header->size == 12 ? 3 : 4;
  const bool indexed = header->bitCount <= 8;
  const std::uint64_t maxEntries = indexed ? std::uint64_t{1} << header->bitCount : 0;

  std::uint64_t entries = 0;  // palette entries to read
  std::uint64_t pixelsAt = 0;
  if (headerless) {
    const std::uint64_t declared = header->coloursUsed != 0 ? header->coloursUsed : maxEntries;
    if (declared > (indexed ? maxEntries : 256)) return ReadError::kNotThisFormat;
    entries = indexed ? declared : 0;
    pixelsAt = paletteStart + declared * entrySize;
  } else {
    pixelsAt = *pixelOffset;
    if (pixelsAt < paletteStart) return ReadError::kBadHeader;
    const std::uint64_t room = (pixelsAt - paletteStart) / entrySize;
    if (header->coloursUsed > room) return ReadError::kBadHeader;
    if (indexed) {
      entries = std::min(header->coloursUsed != 0 ? header->coloursUsed : maxEntries, room);
      entries = std::min(entries, maxEntries);
    }
  }
  if (pixelsAt > file.size()) return refuseHeader(ReadError::kTruncated);
  if (header->sizeImage != 0 && header->sizeImage > file.size() - pixelsAt) {
    return refuseHeader(ReadError::kTruncated);
  }
  PaletteInfo palette;
  if (indexed) {
    if (entries == 0) return refuseHeader(ReadError::kBadHeader);
    if (!reader.Seek(paletteStart) || entries * entrySize > reader.remaining()) {
      return refuseHeader(ReadError::kTruncated);
    }
    palette = ReadPalette(reader, entries, entrySize);
  }
  const FileBytes data = file.subspan(pixelsAt);

  if (IsRle(*header)) {
    return DecodeRle(data, width, height, header->compression == kBiRle4, palette);
  }
  // Each row is padded to 4 bytes; the last row need not carry its padding.
  const auto rowBits = CheckedMul(width, header->bitCount);
  if (!rowBits) return ReadError::kBadSize;
  const std::uint64_t rowBytes = (*rowBits + 7) / 8;
  const std::uint64_t stride = (*rowBits + 31) / 32 * 4;
  const auto beforeLast = CheckedMul(stride, height - 1);
  if (!beforeLast) return ReadError::kBadSize;
  const auto needed = CheckedAdd(*beforeLast, rowBytes);
  if (!needed || *needed > data.size()) return refuseHeader(ReadError::kTruncated);
  if (indexed) {
    return DecodeIndexed(data, stride, width, height, topDown, header->bitCount, palette);
  }
  return DecodeTrueColour(data, stride, width, height, topDown, header->bitCount,
                          masks.value_or(Masks{}));
}

ReadResult ReadBmp(FileBytes file) {
  ByteReader reader(file);
  std::uint8_t b = 0, m = 0;
  if (!reader.ReadU8(b) || !reader.ReadU8(m) || b != 'B' || m != 'M') {
    return ReadError::kNotThisFormat;
  }
  std::uint32_t storedSize = 0, pixelOffset = 0;
  if (!reader.ReadU32(storedSize) || !reader.Skip(4) || !reader.ReadU32(pixelOffset)) {
    return ReadError::kTruncated;
  }
  // Writers disagree on the stored size (0, the headers' size, the file's), but none
  // claims more than the file holds unless the file was cut short.
  if (storedSize > file.size()) return ReadError::kTruncated;
  return ReadBitmapBody(file, kFileHeaderSize, pixelOffset);
}

}  // namespace d3dx9
