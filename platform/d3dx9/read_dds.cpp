/*
 * Turns the bytes of a DDS file into one decoded image. ReadDds reads the header, reduces either
 * way of naming a pixel format, legacy or DX10, to one Layout, and works out how many bytes the
 * declared surfaces need. Block-compressed data then goes through DecodeBlocks, other data through
 * MakeChannels and DecodeMasked; both write four bytes a pixel in B, G, R, A order and set the
 * image's format at the end. The decoders index the data without bounds checks of their own, so
 * the size check in ReadDds must stay ahead of them.
 */
#include "d3dx9/read_dds.h"

#include "d3dx9/byte_reader.h"
#include "d3dx9/image_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace d3dx9 {
namespace {

constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;

constexpr std::uint32_t kFlagMipMapCount = 0x20000;
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfFourCc = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;
constexpr std::uint32_t kCaps2Cubemap = 0x200;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kDx10Texture2d = 3;
constexpr std::uint32_t kDx10MiscTextureCube = 0x4;

// The first character lands in the lowest byte, so the result equals four file bytes read as a
// little-endian number: "DXT1" gives 0x31545844. The parameter type admits only literals of four
// characters plus the terminator.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
         static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

enum class Encoding { kDxt1, kDxt3, kDxt5, kMasks, kLuminance };

// How the top level is stored.
struct Layout {
  Encoding encoding = Encoding::kMasks;
  std::uint32_t bitCount = 0;  // for kMasks and kLuminance
  // A zero alpha mask means the pixels carry no alpha; DecodeMasked then writes 255.
  std::array<std::uint32_t, 4> masks{};  // red (luminance), green, blue, alpha
};

struct Header {
  std::uint32_t flags = 0, height = 0, width = 0, depth = 0, mipCount = 0;
  std::uint32_t pfFlags = 0, fourCc = 0, bitCount = 0;
  std::array<std::uint32_t, 4> masks{};
  std::uint32_t caps2 = 0;
};

// The reads follow the file's field order and stop at the first failure, so they cannot be
// reordered. They add up to the 124 bytes: 28 up to the mip count, 44 skipped, 32 of pixel format
// and 20 of caps. A wrong size field and a short file both give nullopt, which ReadDds reports as
// kTruncated.
std::optional<Header> ReadHeader(ByteReader& reader) {
  Header h;
  std::uint32_t size = 0, pitch = 0, pfSize = 0;
  if (!reader.ReadU32(size) || size != kHeaderSize || !reader.ReadU32(h.flags) ||
      !reader.ReadU32(h.height) || !reader.ReadU32(h.width) || !reader.ReadU32(pitch) ||
      !reader.ReadU32(h.depth) || !reader.ReadU32(h.mipCount) || !reader.Skip(11 * 4) ||
      !reader.ReadU32(pfSize) || pfSize != kPixelFormatSize || !reader.ReadU32(h.pfFlags) ||
      !reader.ReadU32(h.fourCc) || !reader.ReadU32(h.bitCount)) {
    return std::nullopt;
  }
  for (auto& mask : h.masks) {
    if (!reader.ReadU32(mask)) return std::nullopt;
  }
  // Steps over the word before caps2 and the three after it, which leaves the reader at the DX10
  // extension or, without one, at the pixel data.
  if (!reader.Skip(4) || !reader.ReadU32(h.caps2) || !reader.Skip(3 * 4)) return std::nullopt;
  return h;
}

// Masks apply to a pixel read as a little-endian number, so R8G8B8A8, with red in its first byte,
// has red mask 0xFF. The block formats leave bitCount and masks at zero, since their size and
// decoding depend on the encoding alone.
std::optional<Layout> FromDxgi(std::uint32_t dxgiFormat) {
  switch (dxgiFormat) {
    case 28: case 29:  // R8G8B8A8_UNORM(_SRGB)
      return Layout{Encoding::kMasks, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
    case 87: case 91:  // B8G8R8A8_UNORM(_SRGB)
      return Layout{Encoding::kMasks, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    case 88: case 93:  // B8G8R8X8_UNORM(_SRGB)
      // The fourth byte of each pixel is ignored: with no alpha mask the result is opaque.
      return Layout{Encoding::kMasks, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
    case 85:  // B5G6R5_UNORM
      return Layout{Encoding::kMasks, 16, {0xF800, 0x07E0, 0x001F, 0}};
    case 86:  // B5G5R5A1_UNORM
      return Layout{Encoding::kMasks, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}};
    case 71: case 72: return Layout{Encoding::kDxt1};
    case 74: case 75: return Layout{Encoding::kDxt3};
    case 77: case 78: return Layout{Encoding::kDxt5};
    default: return std::nullopt;
  }
}

// The FourCC flag is tested first, so a file that sets it along with the RGB or luminance flag is
// judged by its FourCC alone.
std::optional<Layout> FromPixelFormat(const Header& h) {
  if (h.pfFlags & kPfFourCc) {
    if (h.fourCc == FourCc("DXT1")) return Layout{Encoding::kDxt1};
    if (h.fourCc == FourCc("DXT3")) return Layout{Encoding::kDxt3};
    if (h.fourCc == FourCc("DXT5")) return Layout{Encoding::kDxt5};
    return std::nullopt;
  }
  const bool alpha = (h.pfFlags & kPfAlphaPixels) != 0;
  if (h.pfFlags & kPfRgb) {
    if (h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32) {
      return std::nullopt;
    }
    // The alpha mask counts only when the alpha flag is set. Without the flag, a 32-bit file whose
    // mask says 0xFF000000 still decodes as opaque.
    return Layout{Encoding::kMasks, h.bitCount,
                  {h.masks[0], h.masks[1], h.masks[2], alpha ? h.masks[3] : 0}};
  }
  if (h.pfFlags & kPfLuminance) {
    // Without alpha the whole pixel is luminance and the masks in the file are not consulted; with
    // alpha, the 16-bit case below takes both masks from the file.
    if (h.bitCount == 8 && !alpha) return Layout{Encoding::kLuminance, 8, {0xFF, 0, 0, 0}};
    if (h.bitCount == 16 && !alpha) return Layout{Encoding::kLuminance, 16, {0xFFFF, 0, 0, 0}};
    if (h.bitCount == 16 && alpha) {
      return Layout{Encoding::kLuminance, 16, {h.masks[0], 0, 0, h.masks[3]}};
    }
  }
  return std::nullopt;
}

bool IsBlockCompressed(Encoding encoding) {
  return encoding == Encoding::kDxt1 || encoding == Encoding::kDxt3 ||
         encoding == Encoding::kDxt5;
}

// Bytes of one level of `width` x `height` (at most 2^32 each, so no overflow in 64 bits).
std::uint64_t LevelBytes(const Layout& layout, std::uint64_t width, std::uint64_t height) {
  if (IsBlockCompressed(layout.encoding)) {
    const std::uint64_t blockBytes = layout.encoding == Encoding::kDxt1 ? 8 : 16;
    // Partial blocks are stored whole, so both sides round up: 5 x 3 in DXT1 is 2 x 1 blocks of 8
    // bytes, 16 in all.
    return (width + 3) / 4 * ((height + 3) / 4) * blockBytes;
  }
  // Rows are taken as packed with no padding, and the header's pitch is not used: 3 x 2 at 24 bits
  // is 9 bytes a row, 18 in all.
  return (width * layout.bitCount + 7) / 8 * height;
}

using Colour = std::array<std::uint8_t, 4>;  // B, G, R, A

Colour From565(std::uint32_t v) {
  // Green has six bits, widened to eight by repeating its top two at the bottom: 63 becomes 255, 0
  // stays 0 and 32 becomes 130.
  const std::uint8_t g = static_cast<std::uint8_t>((v >> 5 & 63) << 2 | (v >> 5 & 63) >> 4);
  return Colour{Expand5(v), g, Expand5(v >> 11), 255};
}

Colour Mix(const Colour& a, const Colour& b, int weightA, int weightB) {
  Colour mixed{};
  const int total = weightA + weightB;
  for (int i = 0; i < 3; ++i) {
    // Adding half the total rounds to nearest: 255 and 0 with weights 1 and 2 give (255 + 1) / 3 =
    // 85.
    mixed[i] = static_cast<std::uint8_t>((a[i] * weightA + b[i] * weightB + total / 2) / total);
  }
  mixed[3] = 255;
  return mixed;
}

// The 16 colours of a BC1 colour block. Only DXT1 knows the three-colour mode with its
// transparent fourth colour; DXT3 and DXT5 always interpolate four colours.
std::array<Colour, 16> DecodeColourBlock(const std::uint8_t* block, bool allowTransparent) {
  const std::uint32_t c0 = block[0] | block[1] << 8;
  const std::uint32_t c1 = block[2] | block[3] << 8;
  std::array<Colour, 4> palette{From565(c0), From565(c1)};
  // The order of the two raw 16-bit values selects the mode, so they are compared before any
  // widening. Equal values count as three-colour mode in DXT1.
  if (c0 > c1 || !allowTransparent) {
    palette[2] = Mix(palette[0], palette[1], 2, 1);
    palette[3] = Mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1);
    palette[3] = Colour{0, 0, 0, 0};
  }
  std::array<Colour, 16> texels{};
  // Two bits a texel, lowest bits first, row by row from the top left. The last byte is widened
  // before its shift because, as an int, a set top bit would be moved into the sign bit.
  const std::uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 |
                                static_cast<std::uint32_t>(block[7]) << 24;
  for (int i = 0; i < 16; ++i) texels[i] = palette[indices >> (2 * i) & 3];
  return texels;
}

// The 16 alphas of a DXT5 alpha block.
std::array<std::uint8_t, 16> DecodeInterpolatedAlpha(const std::uint8_t* block) {
  // Entries 0 and 1 are the stored end points, and their order selects the mode. For 255 and 0,
  // entry 2 is (6 * 255 + 3) / 7 = 219 and entry 7 is 36. For 0 and 255, entry 2 is (255 + 2) / 5
  // = 51, and entries 6 and 7 are fixed at 0 and 255.
  std::array<int, 8> alpha{block[0], block[1]};
  if (alpha[0] > alpha[1]) {
    for (int i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1] + 3) / 7;
  } else {
    for (int i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1] + 2) / 5;
    alpha[6] = 0;
    alpha[7] = 255;
  }
  // Three-bit indices cross byte borders, as texel 2 does with bits 6 to 8, so the six bytes are
  // joined into one 48-bit number first.
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t{block[2 + i]} << (8 * i);
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(alpha[bits >> (3 * i) & 7]);
  return out;
}

// Needs a full top level in data and an image already allocated at its final width and height.
void DecodeBlocks(FileBytes data, const Layout& layout, DecodedImage& image) {
  const std::uint64_t blocksAcross = (image.width + 3) / 4;
  const std::uint64_t blocksDown = (image.height + 3) / 4;
  const std::uint64_t blockBytes = layout.encoding == Encoding::kDxt1 ? 8 : 16;
  bool transparent = false;
  for (std::uint64_t by = 0; by < blocksDown; ++by) {
    for (std::uint64_t bx = 0; bx < blocksAcross; ++bx) {
      const std::uint8_t* block = data.data() + (by * blocksAcross + bx) * blockBytes;
      std::array<Colour, 16> texels;
      if (layout.encoding == Encoding::kDxt1) {
        texels = DecodeColourBlock(block, true);
      } else {
        // In DXT3 and DXT5 the first 8 bytes hold alpha and the last 8 the colours. The alpha
        // written below replaces the 255 from the colour block.
        texels = DecodeColourBlock(block + 8, false);
        if (layout.encoding == Encoding::kDxt3) {
          for (int i = 0; i < 16; ++i) {
            // The low half of each byte belongs to the left texel. Multiplying by 17 spreads 0 to
            // 15 over 0 to 255, so 8 becomes 136.
            texels[i][3] = static_cast<std::uint8_t>((block[i / 2] >> (4 * (i % 2)) & 15) * 17);
          }
        } else {
          const auto alpha = DecodeInterpolatedAlpha(block);
          for (int i = 0; i < 16; ++i) texels[i][3] = alpha[i];
        }
      }
      // Blocks on the right and bottom edges may reach past the image: clip them.
      for (int i = 0; i < 16; ++i) {
        const std::uint64_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x >= image.width || y >= image.height) continue;
        std::memcpy(&image.bgra[(y * image.width + x) * 4], texels[i].data(), 4);
        // Reached only for texels inside the image, so a transparent texel in the clipped part of
        // a block does not change the format.
        transparent = transparent || texels[i][3] == 0;
      }
    }
  }
  image.format = layout.encoding == Encoding::kDxt1 && !transparent ? D3DFMT_X8R8G8B8
                                                                     : D3DFMT_A8R8G8B8;
}

// Picks the format reported to the caller; the pixels themselves are four bytes each whatever it
// returns. The 16-bit names need the exact masks, so 5-6-5 with red and blue swapped is reported
// as X8R8G8B8.
D3DFORMAT MaskFormat(const Layout& layout) {
  const auto& m = layout.masks;
  if (layout.encoding == Encoding::kLuminance) return m[3] != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_L8;
  if (m[3] != 0) return D3DFMT_A8R8G8B8;
  if (layout.bitCount == 16 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) {
    return D3DFMT_R5G6B5;
  }
  if (layout.bitCount == 16 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) {
    return D3DFMT_X1R5G5B5;
  }
  return D3DFMT_X8R8G8B8;
}

struct Channels {
  ChannelMask red, green, blue, alpha;
};

// The layout's masks, or nullopt when one is wider than the pixel, has a gap, or overlaps
// another, or when no colour mask is set.
std::optional<Channels> MakeChannels(const Layout& layout) {
  // Computed in 64 bits because a bitCount of 32 would shift a 32-bit one by its full width, which
  // is undefined. For 16 bits the limit is 0xFFFF.
  const std::uint64_t limit = (std::uint64_t{1} << layout.bitCount) - 1;
  for (std::uint32_t mask : layout.masks) {
    if (mask > limit) return std::nullopt;
  }
  const auto red = ChannelMask::From(layout.masks[0]);
  const auto green = ChannelMask::From(layout.masks[1]);
  const auto blue = ChannelMask::From(layout.masks[2]);
  const auto alpha = ChannelMask::From(layout.masks[3]);
  // Empty masks have to pass the first four tests, since luminance layouts leave green and blue at
  // 0.
  if (!red || !green || !blue || !alpha || !AreUsableColourMasks(*red, *green, *blue, *alpha)) {
    return std::nullopt;
  }
  return Channels{*red, *green, *blue, *alpha};
}

void DecodeMasked(FileBytes data, const Layout& layout, const Channels& channels,
                  DecodedImage& image) {
  const bool luminance = layout.encoding == Encoding::kLuminance;
  const std::uint64_t bytesPerPixel = layout.bitCount / 8;
  const std::uint64_t pitch = image.width * bytesPerPixel;
  for (std::uint64_t y = 0; y < image.height; ++y) {
    const std::uint8_t* source = data.data() + y * pitch;
    std::uint8_t* target = &image.bgra[y * image.width * 4];
    for (std::uint64_t x = 0; x < image.width; ++x, source += bytesPerPixel, target += 4) {
      std::uint32_t value = 0;
      for (std::uint64_t i = 0; i < bytesPerPixel; ++i) {
        // Joins the bytes lowest first: 0x10, 0x20, 0x30 become 0x302010.
        value |= static_cast<std::uint32_t>(source[i]) << (8 * i);
      }
      // The second argument is the value for an empty mask: 0 for a missing colour, 255 for
      // missing alpha.
      const std::uint8_t r = channels.red.Extract(value, 0);
      target[0] = luminance ? r : channels.blue.Extract(value, 0);
      target[1] = luminance ? r : channels.green.Extract(value, 0);
      target[2] = r;
      target[3] = channels.alpha.Extract(value, 255);
    }
  }
  image.format = MaskFormat(layout);
}

}  // namespace

ReadResult ReadDds(FileBytes file) {
  ByteReader reader(file);
  std::uint32_t magic = 0;
  // A file shorter than four bytes is reported as another format, not as truncated.
  if (!reader.ReadU32(magic) || magic != FourCc("DDS ")) return ReadError::kNotThisFormat;
  const auto header = ReadHeader(reader);
  if (!header) return ReadError::kTruncated;

  std::optional<Layout> layout;
  std::uint64_t faces = 1;
  const bool cube = (header->caps2 & kCaps2Cubemap) != 0;
  const bool volume = (header->caps2 & kCaps2Volume) != 0;
  if ((header->pfFlags & kPfFourCc) && header->fourCc == FourCc("DX10")) {
    std::uint32_t dxgiFormat = 0, dimension = 0, misc = 0, array_size = 0;
    if (!reader.ReadU32(dxgiFormat) || !reader.ReadU32(dimension) || !reader.ReadU32(misc) ||
        !reader.ReadU32(array_size) || !reader.Skip(4)) {
      return ReadError::kTruncated;
    }
    if (dimension != kDx10Texture2d || array_size == 0) return ReadError::kUnsupported;
    layout = FromDxgi(dxgiFormat);
    // Widened before multiplying, as six times a large array size would not fit in 32 bits. An
    // array of 2 cubes has 12 faces.
    faces = std::uint64_t{array_size} * ((misc & kDx10MiscTextureCube) ? 6 : 1);
  } else {
    layout = FromPixelFormat(*header);
    if (cube) {
      if ((header->caps2 & kCaps2AllFaces) != kCaps2AllFaces) return ReadError::kUnsupported;
      faces = 6;
    }
  }
  if (!layout) return ReadError::kUnsupported;
  // A depth of 0 or 1 is accepted on a surface that is not a volume.
  if ((cube && volume) || (header->depth > 1 && !volume)) return ReadError::kBadHeader;
  if (!IsAcceptableImageSize(header->width, header->height)) return ReadError::kBadSize;

  // Faces follow one another, each with its mip chain; a volume's slices follow one
  // another within each level.
  const std::uint64_t top = LevelBytes(*layout, header->width, header->height);
  std::uint64_t needed = top;
  if (volume) {
    // A volume with depth 0 counts as one slice.
    const auto slices = CheckedMul(top, std::max<std::uint32_t>(header->depth, 1));
    if (!slices) return ReadError::kBadSize;
    needed = *slices;
  } else if (faces > 1) {
    // A count of 0 is raised to 1. The cap of 32 bounds the loop and keeps the shifts by level
    // below the width of the 32-bit sizes.
    const std::uint32_t levels =
        (header->flags & kFlagMipMapCount) ? std::clamp<std::uint32_t>(header->mipCount, 1, 32) : 1;
    std::uint64_t faceBytes = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
      faceBytes += LevelBytes(*layout, std::max<std::uint64_t>(header->width >> level, 1),
                               std::max<std::uint64_t>(header->height >> level, 1));
    }
    // The last face needs only its top level. A 4 x 4 DXT1 cube with 3 levels has 8 + 8 + 8 = 24
    // bytes a face and needs 24 * 5 + 8 = 128.
    const auto beforeLast = CheckedMul(faceBytes, faces - 1);
    const auto allFaces = beforeLast ? CheckedAdd(*beforeLast, top) : std::nullopt;
    if (!allFaces) return ReadError::kBadSize;
    needed = *allFaces;
  }
  // For a single surface this asks for the top level only, so a file cut off among its smaller mip
  // levels still decodes. As top never exceeds needed, the check also covers the read below.
  if (needed > reader.remaining()) return ReadError::kTruncated;
  FileBytes data;
  reader.ReadBytes(top, data);
  std::optional<Channels> channels;
  if (!IsBlockCompressed(layout->encoding)) {
    channels = MakeChannels(*layout);
    if (!channels) return ReadError::kBadHeader;
  }

  // The format given here is provisional: whichever decoder runs replaces it.
  auto image = AllocateImage(header->width, header->height, D3DFMT_X8R8G8B8);
  if (!image) return ReadError::kOutOfMemory;
  if (channels) {
    DecodeMasked(data, *layout, *channels, *image);
  } else {
    DecodeBlocks(data, *layout, *image);
  }
  return std::move(*image);
}

}  // namespace d3dx9
