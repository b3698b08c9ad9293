/*
 * Decodes a Targa file held in memory into a top-first BGRA image. ReadTga reads the header and
 * rejects an inconsistent one, then moves a single reader forward over the ID, the colour map and
 * the pixel data, so each part must be consumed in full before the next. Stored values become
 * colours through ToColour or the map, and PixelPlacer turns their running index into a position.
 * Alpha is settled last, because it depends on all the pixels and on an extension area found from
 * the end of the file.
 */
#include "d3dx9/read_tga.h"

#include "d3dx9/byte_reader.h"
#include "d3dx9/decode_budget.h"
#include "d3dx9/image_pixels.h"

#include <array>
#include <cstring>
#include <string_view>

namespace d3dx9 {
namespace {

using Colour = std::array<std::uint8_t, 4>;  // B, G, R, A

constexpr std::uint64_t kHeaderSize = 18;
// Two 32-bit offsets and the 18-byte signature.
constexpr std::uint64_t kFooterSize = 26;
// Counted from the start of the extension area, not of the file.
constexpr std::uint64_t kExtensionAttributesTypeOffset = 494;
// The length is given because the signature includes its closing zero byte, at which a string_view
// built from the bare literal would stop.
constexpr std::string_view kFooterSignature{"TRUEVISION-XFILE.\0", 18};

// The values are the low three bits of the image type; bit 3 marks RLE. Type 10 is 8 + 2,
// run-length coded true colour.
enum class Kind { kColourMapped = 1, kTrueColour = 2, kGrey = 3 };

struct TgaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 0;
  std::uint16_t mapFirst = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t mapEntryBits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixelBits = 0;
  std::uint8_t descriptor = 0;

  // Names a real enumerator only once IsConsistent has accepted the image type.
  Kind kind() const { return static_cast<Kind>(imageType & 7); }
  bool rle() const { return (imageType & 8) != 0; }
  unsigned attributeBits() const { return descriptor & 0x0F; }
  bool topFirst() const { return (descriptor & 0x20) != 0; }
  bool rightToLeft() const { return (descriptor & 0x10) != 0; }
};

// Reads the 18 bytes in file order, so the order of the calls is the layout. The two origins are
// read only to get past them.
std::optional<TgaHeader> ReadHeader(ByteReader& reader) {
  TgaHeader h;
  std::uint16_t xOrigin = 0, yOrigin = 0;
  if (!reader.ReadU8(h.idLength) || !reader.ReadU8(h.colourMapType) ||
      !reader.ReadU8(h.imageType) || !reader.ReadU16(h.mapFirst) ||
      !reader.ReadU16(h.mapLength) || !reader.ReadU8(h.mapEntryBits) ||
      !reader.ReadU16(xOrigin) || !reader.ReadU16(yOrigin) || !reader.ReadU16(h.width) ||
      !reader.ReadU16(h.height) || !reader.ReadU8(h.pixelBits) || !reader.ReadU8(h.descriptor)) {
    return std::nullopt;
  }
  return h;
}

bool IsMapEntryDepth(std::uint8_t bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Stands in for a signature, so it has to be strict. A colour map is checked even when the image
// is true colour or grey, since its size is needed to find the pixels behind it.
bool IsConsistent(const TgaHeader& h) {
  switch (h.imageType) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return false;
  }
  // The mask 0xC0 covers the descriptor's interleaving bits.
  if (h.colourMapType > 1 || (h.descriptor & 0xC0) != 0 || h.attributeBits() > 8) return false;
  if (h.width == 0 || h.height == 0) return false;
  if (h.colourMapType == 1 && (!IsMapEntryDepth(h.mapEntryBits) || h.mapLength == 0)) {
    return false;
  }
  switch (h.kind()) {
    case Kind::kColourMapped: return h.colourMapType == 1 && h.pixelBits == 8;
    case Kind::kTrueColour: return IsMapEntryDepth(h.pixelBits);
    case Kind::kGrey: return h.pixelBits == 8 || h.pixelBits == 16;
  }
  return false;
}

// Turns one stored value of `bits` bits into a colour.
Colour ToColour(const std::uint8_t* value, unsigned bits, bool grey, bool topBitIsAlpha) {
  if (grey) {
    // In 16-bit grey the first byte is the grey level and the second its alpha.
    return Colour{value[0], value[0], value[0], bits == 16 ? value[1] : std::uint8_t{255}};
  }
  switch (bits) {
    case 15:
    case 16: {
      // A 15-bit value's top bit is padding, whatever the descriptor says.
      const unsigned v = value[0] | value[1] << 8;
      const std::uint8_t alpha = bits == 15 || !topBitIsAlpha || (v & 0x8000) ? 255 : 0;
      // For 0x7C21 blue and green are 1 and red is 31, which expand to 8, 8 and 255.
      return Colour{Expand5(v), Expand5(v >> 5), Expand5(v >> 10), alpha};
    }
    case 24: return Colour{value[0], value[1], value[2], 255};
    default: return Colour{value[0], value[1], value[2], value[3]};
  }
}

// The attributes type of a TGA 2.0 extension area, when the file has one.
std::optional<std::uint8_t> ExtensionAttributesType(FileBytes file) {
  // Anything missing along the way, be it footer, signature, extension area or the byte itself,
  // gives nullopt and never fails the decode.
  if (file.size() < kHeaderSize + kFooterSize) return std::nullopt;
  ByteReader footer(file.subspan(file.size() - kFooterSize));
  std::uint32_t extensionOffset = 0;
  FileBytes signature;
  if (!footer.ReadU32(extensionOffset) || !footer.Skip(4) ||
      !footer.ReadBytes(kFooterSignature.size(), signature) ||
      std::memcmp(signature.data(), kFooterSignature.data(), signature.size()) != 0) {
    return std::nullopt;
  }
  ByteReader reader(file);
  std::uint8_t attributesType = 0;
  // Offset zero means that the footer names no extension area.
  if (extensionOffset == 0 || !reader.Seek(extensionOffset) ||
      !reader.Skip(kExtensionAttributesTypeOffset) || !reader.ReadU8(attributesType)) {
    return std::nullopt;
  }
  return attributesType;
}

// Places the pixels of the file's order into the image's top-first, left-to-right order.
class PixelPlacer {
 public:
  PixelPlacer(DecodedImage& image, const TgaHeader& header)
      : image_(image), topFirst_(header.topFirst()), rightToLeft_(header.rightToLeft()) {}

  // Needs index < width * height, or the flipped coordinates would wrap. In a 2 x 2 bottom-left
  // image index 0 is row 0, goes to y = 1 and so becomes the third pixel in memory.
  void Put(std::uint64_t index, const Colour& colour) {
    const std::uint64_t row = index / image_.width, column = index % image_.width;
    const std::uint64_t y = topFirst_ ? row : image_.height - 1 - row;
    const std::uint64_t x = rightToLeft_ ? image_.width - 1 - column : column;
    std::memcpy(&image_.bgra[(y * image_.width + x) * 4], colour.data(), 4);
  }

 private:
  DecodedImage& image_;
  bool topFirst_;
  bool rightToLeft_;
};

}  // namespace

ReadResult ReadTga(FileBytes file) {
  ByteReader reader(file);
  // With no signature, only a consistent header says that this is a Targa file.
  const auto header = ReadHeader(reader);
  if (!header || !IsConsistent(*header)) return ReadError::kNotThisFormat;
  if (!reader.Skip(header->idLength)) return ReadError::kTruncated;

  const bool topBitIsAlpha = header->attributeBits() > 0;
  std::array<Colour, 256> map;  // indices outside the file's map stay opaque black
  map.fill(Colour{0, 0, 0, 255});
  // The map is read even if the pixels do not use it, because they start right behind it.
  if (header->colourMapType == 1) {
    // Rounds up to whole bytes, so 15-bit entries take 2.
    const unsigned entryBytes = (header->mapEntryBits + 7) / 8;
    FileBytes entries;
    if (!reader.ReadBytes(std::uint64_t{header->mapLength} * entryBytes, entries)) {
      return ReadError::kTruncated;
    }
    for (unsigned i = 0; i < header->mapLength; ++i) {
      const unsigned index = header->mapFirst + i;
      // Indices only grow, so no later entry can fit either. The reader has already passed the
      // whole map, so stopping here does not shift the pixel data.
      if (index >= map.size()) break;
      map[index] = ToColour(&entries[i * entryBytes], header->mapEntryBits, false,
                            topBitIsAlpha);
    }
  }

  const Kind kind = header->kind();
  const unsigned pixelBytes = (header->pixelBits + 7) / 8;
  // Widened before multiplying: 65535 * 65535 does not fit in an int.
  const std::uint64_t pixelCount = std::uint64_t{header->width} * header->height;
  // Each RLE packet costs at least its header byte and one value, and covers at most 128.
  const std::uint64_t leastData =
      header->rle() ? (pixelCount + 127) / 128 * (1 + pixelBytes) : pixelCount * pixelBytes;
  if (leastData > reader.remaining()) return ReadError::kTruncated;
  if (!IsAcceptableImageSize(header->width, header->height)) return ReadError::kBadSize;
  // A packet of a few bytes can stand for 128 pixels, so a short RLE file may still claim a large
  // image; this bounds it before memory is allocated.
  if (pixelCount > BudgetForFile(file.size()).maxPixels) return ReadError::kOverBudget;

  // Says only that the stored values may carry alpha; the image is still allocated with the opaque
  // format, and the end of the function decides.
  bool hasAlpha = false;
  D3DFORMAT opaqueFormat = D3DFMT_X8R8G8B8;
  switch (kind) {
    case Kind::kGrey:
      opaqueFormat = D3DFMT_L8;
      hasAlpha = header->pixelBits == 16;
      break;
    case Kind::kTrueColour:
      if (header->pixelBits <= 16) opaqueFormat = D3DFMT_X1R5G5B5;
      hasAlpha = header->pixelBits == 32 || (header->pixelBits == 16 && topBitIsAlpha);
      break;
    case Kind::kColourMapped:
      hasAlpha = header->mapEntryBits == 32 || (header->mapEntryBits == 16 && topBitIsAlpha);
      break;
  }
  auto image = AllocateImage(header->width, header->height, opaqueFormat);
  if (!image) return ReadError::kOutOfMemory;

  const auto colourOf = [&](const std::uint8_t* value) {
    // One byte cannot index past the map's 256 entries.
    if (kind == Kind::kColourMapped) return map[value[0]];
    return ToColour(value, header->pixelBits, kind == Kind::kGrey, topBitIsAlpha);
  };
  PixelPlacer placer(*image, *header);
  if (!header->rle()) {
    FileBytes values;
    reader.ReadBytes(pixelCount * pixelBytes, values);  // proved present above
    for (std::uint64_t i = 0; i < pixelCount; ++i) {
      placer.Put(i, colourOf(&values[i * pixelBytes]));
    }
  } else {
    std::uint64_t index = 0;
    while (index < pixelCount) {
      std::uint8_t packet = 0;
      if (!reader.ReadU8(packet)) return ReadError::kTruncated;
      // The low seven bits hold the count less one: 0x84 is a run of 5 pixels.
      const unsigned count = (packet & 0x7F) + 1u;
      // Checked before any pixel is placed, which keeps every index given to the placer in range.
      if (count > pixelCount - index) return ReadError::kCorrupt;
      const bool run = (packet & 0x80) != 0;
      FileBytes values;
      if (!reader.ReadBytes(std::uint64_t{run ? 1u : count} * pixelBytes, values)) {
        return ReadError::kTruncated;
      }
      // The index runs over the whole image, so a packet may cross the end of a row.
      for (unsigned i = 0; i < count; ++i) {
        placer.Put(index++, colourOf(&values[run ? 0 : i * pixelBytes]));
      }
    }
  }

  if (hasAlpha) {
    const auto attributesType = ExtensionAttributesType(file);
    if (attributesType && *attributesType <= 2) {
      for (std::size_t i = 3; i < image->bgra.size(); i += 4) image->bgra[i] = 255;
    } else {
      // Reached for other attributes types and for files without an extension area, where the
      // pixels' own alpha decides.
      SettleAlpha(*image, opaqueFormat);
    }
  }
  // Without the move the pixels would be copied, since *image is an lvalue.
  return std::move(*image);
}

}  // namespace d3dx9
