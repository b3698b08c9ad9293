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
constexpr std::uint64_t kFooterSize = 26;
constexpr std::uint64_t kExtensionAttributesTypeOffset = 494;
constexpr std::string_view kFooterSignature{"TRUEVISION-XFILE.\0", 18};

enum class Kind { kColourMapped = 1, kTrueColour = 2, kGrey = 3 };

struct TgaHeader {
  std::uint8_t id_length = 0;
  std::uint8_t colour_map_type = 0;
  std::uint8_t image_type = 0;
  std::uint16_t map_first = 0;
  std::uint16_t map_length = 0;
  std::uint8_t map_entry_bits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_bits = 0;
  std::uint8_t descriptor = 0;

  Kind kind() const { return static_cast<Kind>(image_type & 7); }
  bool rle() const { return (image_type & 8) != 0; }
  unsigned attribute_bits() const { return descriptor & 0x0F; }
  bool top_first() const { return (descriptor & 0x20) != 0; }
  bool right_to_left() const { return (descriptor & 0x10) != 0; }
};

std::optional<TgaHeader> ReadHeader(ByteReader& reader) {
  TgaHeader h;
  std::uint16_t x_origin = 0, y_origin = 0;
  if (!reader.ReadU8(h.id_length) || !reader.ReadU8(h.colour_map_type) ||
      !reader.ReadU8(h.image_type) || !reader.ReadU16(h.map_first) ||
      !reader.ReadU16(h.map_length) || !reader.ReadU8(h.map_entry_bits) ||
      !reader.ReadU16(x_origin) || !reader.ReadU16(y_origin) || !reader.ReadU16(h.width) ||
      !reader.ReadU16(h.height) || !reader.ReadU8(h.pixel_bits) || !reader.ReadU8(h.descriptor)) {
    return std::nullopt;
  }
  return h;
}

bool IsMapEntryDepth(std::uint8_t bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool IsConsistent(const TgaHeader& h) {
  switch (h.image_type) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return false;
  }
  if (h.colour_map_type > 1 || (h.descriptor & 0xC0) != 0 || h.attribute_bits() > 8) return false;
  if (h.width == 0 || h.height == 0) return false;
  if (h.colour_map_type == 1 && (!IsMapEntryDepth(h.map_entry_bits) || h.map_length == 0)) {
    return false;
  }
  switch (h.kind()) {
    case Kind::kColourMapped: return h.colour_map_type == 1 && h.pixel_bits == 8;
    case Kind::kTrueColour: return IsMapEntryDepth(h.pixel_bits);
    case Kind::kGrey: return h.pixel_bits == 8 || h.pixel_bits == 16;
  }
  return false;
}

// Turns one stored value of `bits` bits into a colour.
Colour ToColour(const std::uint8_t* value, unsigned bits, bool grey, bool top_bit_is_alpha) {
  if (grey) {
    return Colour{value[0], value[0], value[0], bits == 16 ? value[1] : std::uint8_t{255}};
  }
  switch (bits) {
    case 15:
    case 16: {
      // A 15-bit value's top bit is padding, whatever the descriptor says.
      const unsigned v = value[0] | value[1] << 8;
      const std::uint8_t alpha = bits == 15 || !top_bit_is_alpha || (v & 0x8000) ? 255 : 0;
      return Colour{Expand5(v), Expand5(v >> 5), Expand5(v >> 10), alpha};
    }
    case 24: return Colour{value[0], value[1], value[2], 255};
    default: return Colour{value[0], value[1], value[2], value[3]};
  }
}

// The attributes type of a TGA 2.0 extension area, when the file has one.
std::optional<std::uint8_t> ExtensionAttributesType(FileBytes file) {
  if (file.size() < kHeaderSize + kFooterSize) return std::nullopt;
  ByteReader footer(file.subspan(file.size() - kFooterSize));
  std::uint32_t extension_offset = 0;
  FileBytes signature;
  if (!footer.ReadU32(extension_offset) || !footer.Skip(4) ||
      !footer.ReadBytes(kFooterSignature.size(), signature) ||
      std::memcmp(signature.data(), kFooterSignature.data(), signature.size()) != 0) {
    return std::nullopt;
  }
  ByteReader reader(file);
  std::uint8_t attributes_type = 0;
  if (extension_offset == 0 || !reader.Seek(extension_offset) ||
      !reader.Skip(kExtensionAttributesTypeOffset) || !reader.ReadU8(attributes_type)) {
    return std::nullopt;
  }
  return attributes_type;
}

// Places the pixels of the file's order into the image's top-first, left-to-right order.
class PixelPlacer {
 public:
  PixelPlacer(DecodedImage& image, const TgaHeader& header)
      : image_(image), top_first_(header.top_first()), right_to_left_(header.right_to_left()) {}

  void Put(std::uint64_t index, const Colour& colour) {
    const std::uint64_t row = index / image_.width, column = index % image_.width;
    const std::uint64_t y = top_first_ ? row : image_.height - 1 - row;
    const std::uint64_t x = right_to_left_ ? image_.width - 1 - column : column;
    std::memcpy(&image_.bgra[(y * image_.width + x) * 4], colour.data(), 4);
  }

 private:
  DecodedImage& image_;
  bool top_first_;
  bool right_to_left_;
};

}  // namespace

ReadResult ReadTga(FileBytes file) {
  ByteReader reader(file);
  // With no signature, only a consistent header says that this is a Targa file.
  const auto header = ReadHeader(reader);
  if (!header || !IsConsistent(*header)) return ReadError::kNotThisFormat;
  if (!reader.Skip(header->id_length)) return ReadError::kTruncated;

  const bool top_bit_is_alpha = header->attribute_bits() > 0;
  std::array<Colour, 256> map;  // indices outside the file's map stay opaque black
  map.fill(Colour{0, 0, 0, 255});
  if (header->colour_map_type == 1) {
    const unsigned entry_bytes = (header->map_entry_bits + 7) / 8;
    FileBytes entries;
    if (!reader.ReadBytes(std::uint64_t{header->map_length} * entry_bytes, entries)) {
      return ReadError::kTruncated;
    }
    for (unsigned i = 0; i < header->map_length; ++i) {
      const unsigned index = header->map_first + i;
      if (index >= map.size()) break;
      map[index] = ToColour(&entries[i * entry_bytes], header->map_entry_bits, false,
                            top_bit_is_alpha);
    }
  }

  const Kind kind = header->kind();
  const unsigned pixel_bytes = (header->pixel_bits + 7) / 8;
  const std::uint64_t pixel_count = std::uint64_t{header->width} * header->height;
  // Each RLE packet costs at least its header byte and one value, and covers at most 128.
  const std::uint64_t least_data =
      header->rle() ? (pixel_count + 127) / 128 * (1 + pixel_bytes) : pixel_count * pixel_bytes;
  if (least_data > reader.remaining()) return ReadError::kTruncated;
  if (!IsAcceptableImageSize(header->width, header->height)) return ReadError::kBadSize;
  if (pixel_count > BudgetForFile(file.size()).max_pixels) return ReadError::kOverBudget;

  bool has_alpha = false;
  D3DFORMAT opaque_format = D3DFMT_X8R8G8B8;
  switch (kind) {
    case Kind::kGrey:
      opaque_format = D3DFMT_L8;
      has_alpha = header->pixel_bits == 16;
      break;
    case Kind::kTrueColour:
      if (header->pixel_bits <= 16) opaque_format = D3DFMT_X1R5G5B5;
      has_alpha = header->pixel_bits == 32 || (header->pixel_bits == 16 && top_bit_is_alpha);
      break;
    case Kind::kColourMapped:
      has_alpha = header->map_entry_bits == 32 || (header->map_entry_bits == 16 && top_bit_is_alpha);
      break;
  }
  auto image = AllocateImage(header->width, header->height, opaque_format);
  if (!image) return ReadError::kOutOfMemory;

  const auto colour_of = [&](const std::uint8_t* value) {
    if (kind == Kind::kColourMapped) return map[value[0]];
    return ToColour(value, header->pixel_bits, kind == Kind::kGrey, top_bit_is_alpha);
  };
  PixelPlacer placer(*image, *header);
  if (!header->rle()) {
    FileBytes values;
    reader.ReadBytes(pixel_count * pixel_bytes, values);  // proved present above
    for (std::uint64_t i = 0; i < pixel_count; ++i) {
      placer.Put(i, colour_of(&values[i * pixel_bytes]));
    }
  } else {
    std::uint64_t index = 0;
    while (index < pixel_count) {
      std::uint8_t packet = 0;
      if (!reader.ReadU8(packet)) return ReadError::kTruncated;
      const unsigned count = (packet & 0x7F) + 1u;
      if (count > pixel_count - index) return ReadError::kCorrupt;
      const bool run = (packet & 0x80) != 0;
      FileBytes values;
      if (!reader.ReadBytes(std::uint64_t{run ? 1u : count} * pixel_bytes, values)) {
        return ReadError::kTruncated;
      }
      for (unsigned i = 0; i < count; ++i) {
        placer.Put(index++, colour_of(&values[run ? 0 : i * pixel_bytes]));
      }
    }
  }

  if (has_alpha) {
    const auto attributes_type = ExtensionAttributesType(file);
    if (attributes_type && *attributes_type <= 2) {
      for (std::size_t i = 3; i < image->bgra.size(); i += 4) image->bgra[i] = 255;
    } else {
      SettleAlpha(*image, opaque_format);
    }
  }
  return std::move(*image);
}

}  // namespace d3dx9
