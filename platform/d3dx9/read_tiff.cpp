#include "d3dx9/read_tiff.h"

#include "d3dx9/content_format.h"
#include "d3dx9/new_image.h"
#include "d3dx9/shared_library.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace d3dx9 {
namespace {

struct Libtiff {
  SharedLibrary library;
  decltype(&::TIFFOpenOptionsAlloc) OptionsAlloc = nullptr;
  decltype(&::TIFFOpenOptionsFree) OptionsFree = nullptr;
  decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) SetMaxSingleMemAlloc = nullptr;
  decltype(&::TIFFClientOpenExt) ClientOpen = nullptr;
  decltype(&::TIFFClose) Close = nullptr;
  decltype(&::TIFFGetField) GetField = nullptr;
  decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
  decltype(&::TIFFIsTiled) IsTiled = nullptr;
  decltype(&::TIFFIsCODECConfigured) IsCodecConfigured = nullptr;
  decltype(&::TIFFComputeStrip) ComputeStrip = nullptr;
  decltype(&::TIFFComputeTile) ComputeTile = nullptr;
  decltype(&::TIFFReadEncodedStrip) ReadEncodedStrip = nullptr;
  decltype(&::TIFFReadEncodedTile) ReadEncodedTile = nullptr;
  decltype(&::TIFFRGBAImageOK) RgbaImageOk = nullptr;
  decltype(&::TIFFRGBAImageBegin) RgbaImageBegin = nullptr;
  decltype(&::TIFFRGBAImageGet) RgbaImageGet = nullptr;
  decltype(&::TIFFRGBAImageEnd) RgbaImageEnd = nullptr;

  static std::optional<Libtiff> Load() {
    std::optional<SharedLibrary> library = SharedLibrary::Open("libtiff.so.6");
    if (!library) return std::nullopt;
    Libtiff tiff{std::move(*library)};
    const SharedLibrary& l = tiff.library;
    decltype(&::TIFFSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::TIFFSetWarningHandler) setWarningHandler = nullptr;
    if (!l.Bind("TIFFOpenOptionsAlloc", tiff.OptionsAlloc) ||
        !l.Bind("TIFFOpenOptionsFree", tiff.OptionsFree) ||
        !l.Bind("TIFFOpenOptionsSetMaxSingleMemAlloc", tiff.SetMaxSingleMemAlloc) ||
        !l.Bind("TIFFClientOpenExt", tiff.ClientOpen) || !l.Bind("TIFFClose", tiff.Close) ||
        !l.Bind("TIFFGetField", tiff.GetField) ||
        !l.Bind("TIFFGetFieldDefaulted", tiff.GetFieldDefaulted) ||
        !l.Bind("TIFFIsTiled", tiff.IsTiled) ||
        !l.Bind("TIFFIsCODECConfigured", tiff.IsCodecConfigured) ||
        !l.Bind("TIFFComputeStrip", tiff.ComputeStrip) ||
        !l.Bind("TIFFComputeTile", tiff.ComputeTile) ||
        !l.Bind("TIFFReadEncodedStrip", tiff.ReadEncodedStrip) ||
        !l.Bind("TIFFReadEncodedTile", tiff.ReadEncodedTile) ||
        !l.Bind("TIFFRGBAImageOK", tiff.RgbaImageOk) ||
        !l.Bind("TIFFRGBAImageBegin", tiff.RgbaImageBegin) ||
        !l.Bind("TIFFRGBAImageGet", tiff.RgbaImageGet) ||
        !l.Bind("TIFFRGBAImageEnd", tiff.RgbaImageEnd) ||
        !l.Bind("TIFFSetErrorHandler", setErrorHandler) ||
        !l.Bind("TIFFSetWarningHandler", setWarningHandler)) {
      return std::nullopt;
    }
    // libtiff prints its errors and warnings on stderr unless its handlers are unset;
    // this copy of the library is ours alone, opened privately.
    setErrorHandler(nullptr);
    setWarningHandler(nullptr);
    return tiff;
  }
};

struct MemoryFile {
  FileBytes bytes;
  std::uint64_t position = 0;
};

tmsize_t ReadFromMemory(thandle_t handle, void* out, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->position >= file->bytes.size()) return 0;
  const std::uint64_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->bytes.size() - file->position);
  std::memcpy(out, file->bytes.data() + file->position, count);
  file->position += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekInMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
  file->position = base + offset;
  return file->position;
}
int CloseNothing(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// The file is already in memory: libtiff reads it in place rather than through copies.
int MapMemory(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  *base = const_cast<std::uint8_t*>(file->bytes.data());
  *size = file->bytes.size();
  return 1;
}
void UnmapNothing(thandle_t, void*, toff_t) {}

// What the first page holds, as far as the sample path needs it.
struct Layout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  int colour = 0;       // colour samples per pixel: 1 grey or palette, 3 RGB, 4 CMYK
  bool alpha = false;   // the first extra sample is alpha
  bool associated = false;
  int kept() const { return colour + (alpha ? 1 : 0); }
  bool separate() const { return planar == PLANARCONFIG_SEPARATE; }
  // Bytes of a row of one block `blockWidth` pixels wide (of one plane when separate).
  std::uint64_t RowBytes(std::uint32_t blockWidth) const {
    const std::uint64_t perPixel = separate() ? 1 : samples;
    return (std::uint64_t{blockWidth} * perPixel * bits + 7) / 8;
  }
};

// How a page is cut into strips or tiles, each decoded whole.
struct Blocks {
  std::uint32_t width = 0, height = 0;
  bool tiled = false;
};

// Unpacks `count` samples of `bits` bits (1 to 16; 16-bit ones in the machine's order,
// as libtiff leaves them) from `row`, the first at sample index `first` and each next one
// `stride` samples on; `out(i, value)` receives each.
template <class Out>
void UnpackSamples(const std::uint8_t* row, std::uint32_t first, std::uint32_t stride,
                   std::uint32_t count, int bits, Out out) {
  if (bits == 8) {
    for (std::uint32_t i = 0; i < count; ++i) out(i, row[first + std::size_t{i} * stride]);
  } else if (bits == 16) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint16_t value;
      std::memcpy(&value, row + (first + std::size_t{i} * stride) * 2, 2);
      out(i, value);
    }
  } else {
    // MSB first; three bytes hold any sample of up to 16 bits at any bit offset (the
    // row buffer has two bytes of padding past its end).
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t bit = (first + std::uint64_t{i} * stride) * bits;
      const std::uint8_t* at = row + bit / 8;
      const std::uint32_t window = std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
      out(i, (window >> (24 - bit % 8 - bits)) & ((1u << bits) - 1));
    }
  }
}

// The samples of the page: `kept` 8-bit values per pixel (palette indices unscaled,
// everything else scaled to 8 bits), decoded strip by strip or tile by tile.
class SampleReader {
 public:
  SampleReader(const Libtiff& lib, TIFF* tif, const Layout& layout, std::vector<std::uint8_t>& out)
      : lib_(lib), tif_(tif), layout_(layout), out_(out) {
    const std::uint32_t max = (1u << layout.bits) - 1;
    for (std::uint32_t v = 0; v <= max; ++v) {
      scale_[v] = layout.photometric == PHOTOMETRIC_PALETTE
                      ? static_cast<std::uint8_t>(v)
                      : static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
  }

  // False when a block cannot be decoded.
  bool ReadBlocks(const Blocks& blocks) {
    const auto rowBytes = static_cast<std::size_t>(layout_.RowBytes(blocks.width));
    std::vector<std::uint8_t> buffer(std::size_t{blocks.height} * rowBytes + 2);
    const auto size = static_cast<tmsize_t>(buffer.size() - 2);
    // Planes past the kept samples are never decoded.
    const int planes = layout_.separate() ? layout_.kept() : 1;
    for (int plane = 0; plane < planes; ++plane) {
      const auto p = static_cast<std::uint16_t>(plane);
      for (std::uint32_t y = 0; y < layout_.height; y += blocks.height) {
        for (std::uint32_t x = 0; x < layout_.width; x += blocks.width) {
          const tmsize_t read =
              blocks.tiled
                  ? lib_.ReadEncodedTile(tif_, lib_.ComputeTile(tif_, x, y, 0, p), buffer.data(), size)
                  : lib_.ReadEncodedStrip(tif_, lib_.ComputeStrip(tif_, y, p), buffer.data(), size);
          if (read < 0) return false;
          StoreBlock(blocks, x, y, plane, rowBytes, buffer);
        }
      }
    }
    return true;
  }

 private:
  // Stores the rows of the block of plane `plane` at (x0, y0), read into `buffer`; rows
  // and columns past the page are dropped.
  void StoreBlock(const Blocks& blocks, std::uint32_t x0, std::uint32_t y0, int plane,
                  std::size_t rowBytes, const std::vector<std::uint8_t>& buffer) {
    const bool planar = layout_.separate();
    const std::uint32_t columns = std::min(blocks.width, layout_.width - x0);
    const std::uint32_t rows = std::min(blocks.height, layout_.height - y0);
    const int kept = layout_.kept();
    // A plane holds one sample of each pixel; interleaved pixels hold all of theirs, of
    // which only the kept ones are unpacked.
    const std::uint32_t stride = planar ? 1 : layout_.samples;
    const int first = planar ? plane : 0, end = planar ? plane + 1 : kept;
    for (std::uint32_t r = 0; r < rows; ++r) {
      std::uint8_t* dest = out_.data() + (std::size_t{y0 + r} * layout_.width + x0) * kept;
      const std::uint8_t* row = buffer.data() + r * rowBytes;
      for (int sample = first; sample < end; ++sample) {
        UnpackSamples(row, planar ? 0 : sample, stride, columns, layout_.bits,
                      [&](std::uint32_t i, std::uint32_t value) {
                        dest[std::size_t{i} * kept + sample] = scale_[value];
                      });
      }
    }
  }

  const Libtiff& lib_;
  TIFF* tif_;
  const Layout& layout_;
  std::vector<std::uint8_t>& out_;
  std::uint8_t scale_[65536];
};

std::uint8_t Unpremultiply(std::uint8_t colour, std::uint8_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<std::uint8_t>(std::min(255u, (colour * 255u + alpha / 2u) / alpha));
}

// The 8-bit colour of a palette entry: old files write 8-bit values in the 16-bit map.
struct Palette {
  const std::uint16_t* channel[3] = {nullptr, nullptr, nullptr};  // red, green, blue
  bool eightBit = false;
  std::uint8_t Value(int c, std::uint8_t index) const {
    const std::uint16_t v = channel[c][index];
    return eightBit ? static_cast<std::uint8_t>(v) : static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u);
  }
};

void SamplesToBgra(const Layout& layout, const Palette& palette,
                   const std::vector<std::uint8_t>& samples, DecodedImage& image) {
  const int kept = layout.kept();
  const std::size_t pixels = std::size_t{layout.width} * layout.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = &samples[i * kept];
    std::uint8_t* out = &image.bgra[i * 4];
    std::uint8_t r, g, b;
    switch (layout.photometric) {
      case PHOTOMETRIC_MINISWHITE:
        r = g = b = static_cast<std::uint8_t>(255 - s[0]);
        break;
      case PHOTOMETRIC_MINISBLACK:
        r = g = b = s[0];
        break;
      case PHOTOMETRIC_PALETTE:
        r = palette.Value(0, s[0]), g = palette.Value(1, s[0]), b = palette.Value(2, s[0]);
        break;
      case PHOTOMETRIC_SEPARATED: {
        const unsigned k = 255u - s[3];
        r = static_cast<std::uint8_t>(((255u - s[0]) * k + 127) / 255);
        g = static_cast<std::uint8_t>(((255u - s[1]) * k + 127) / 255);
        b = static_cast<std::uint8_t>(((255u - s[2]) * k + 127) / 255);
        break;
      }
      default:
        r = s[0], g = s[1], b = s[2];
    }
    const std::uint8_t a = layout.alpha ? s[layout.colour] : 255;
    if (layout.associated) {
      r = Unpremultiply(r, a), g = Unpremultiply(g, a), b = Unpremultiply(b, a);
    }
    out[0] = b, out[1] = g, out[2] = r, out[3] = a;
  }
}

// How the page's samples are stored, whichever path decodes it.
Layout StoredLayout(const Libtiff& lib, TIFF* tif, std::uint32_t width, std::uint32_t height) {
  Layout layout;
  layout.width = width, layout.height = height;
  lib.GetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  lib.GetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  lib.GetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.planar);
  return layout;
}

// The page's strips or tiles, or nullopt when the file gives them no size.
std::optional<Blocks> PageBlocks(const Libtiff& lib, TIFF* tif, const Layout& layout) {
  Blocks blocks{layout.width, 0, lib.IsTiled(tif) != 0};
  if (blocks.tiled) {
    lib.GetField(tif, TIFFTAG_TILEWIDTH, &blocks.width);
    lib.GetField(tif, TIFFTAG_TILELENGTH, &blocks.height);
  } else {
    lib.GetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blocks.height);
    blocks.height = std::min(blocks.height, layout.height);
  }
  if (blocks.width == 0 || blocks.height == 0 || layout.RowBytes(blocks.width) == 0) {
    return std::nullopt;
  }
  return blocks;
}

// Whether decoding `planes` planes of the page stays within `budget`. Each block is
// decoded whole, past the page's edges too, with every sample of its pixels, and one
// block is held at a time: a header that claims thousands of samples a pixel costs
// their bytes even when only four are kept.
bool WithinBudget(const Layout& layout, const Blocks& blocks, std::uint64_t planes,
                  const DecodeBudget& budget) {
  const std::uint64_t blockPixels = std::uint64_t{blocks.width} * blocks.height;
  if (blockPixels > budget.maxPixels) return false;
  const std::uint64_t across = (std::uint64_t{layout.width} + blocks.width - 1) / blocks.width;
  const std::uint64_t down = (std::uint64_t{layout.height} + blocks.height - 1) / blocks.height;
  const std::uint64_t count = across * down * planes;
  const std::uint64_t blockBytes = layout.RowBytes(blocks.width) * blocks.height;
  return count <= budget.maxPixelVisits / blockPixels && blockBytes <= budget.maxLibraryBytes &&
         count <= budget.maxPixelVisits / blockBytes;
}

// The layout with its colour and alpha samples when the sample path decodes the page,
// or nullopt for one it leaves to libtiff's RGBA interface.
std::optional<Layout> SampleLayout(const Libtiff& lib, TIFF* tif, Layout layout) {
  std::uint16_t format = SAMPLEFORMAT_UINT, inks = INKSET_CMYK;
  lib.GetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  lib.GetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
  if (lib.GetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric) != 1) return std::nullopt;
  if (format != SAMPLEFORMAT_UINT || layout.bits < 1 || layout.bits > 16) return std::nullopt;
  switch (layout.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      layout.colour = 1;
      break;
    case PHOTOMETRIC_PALETTE:
      if (layout.bits > 8) return std::nullopt;
      layout.colour = 1;
      break;
    case PHOTOMETRIC_RGB:
      // JPEG-compressed RGB decodes to RGB samples; YCbCr ones go to the RGBA interface.
      layout.colour = 3;
      break;
    case PHOTOMETRIC_SEPARATED:
      if (inks != INKSET_CMYK) return std::nullopt;
      layout.colour = 4;
      break;
    default:
      return std::nullopt;
  }
  if (layout.samples < layout.colour) return std::nullopt;
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  lib.GetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  if (layout.samples > layout.colour && extraCount >= 1 && extraTypes != nullptr &&
      (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA)) {
    layout.alpha = true;
    layout.associated = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return layout;
}

ReadResult DecodeSamples(const Libtiff& lib, TIFF* tif, const Layout& layout,
                         const Blocks& blocks, FileBytes file) {
  Palette palette;
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    if (lib.GetField(tif, TIFFTAG_COLORMAP, &palette.channel[0], &palette.channel[1],
                     &palette.channel[2]) != 1) {
      return ReadError::kBadHeader;
    }
    const std::size_t entries = std::size_t{1} << layout.bits;
    palette.eightBit = true;
    for (int c = 0; c < 3; ++c) {
      for (std::size_t i = 0; i < entries; ++i) palette.eightBit &= palette.channel[c][i] < 256;
    }
  }
  ReadResult result =
      NewImage(layout.width, layout.height,
               FormatForContent(layout.alpha, layout.photometric == PHOTOMETRIC_MINISBLACK ||
                                                  layout.photometric == PHOTOMETRIC_MINISWHITE),
               file.size());
  if (!result) return result;
  std::vector<std::uint8_t> samples;
  std::unique_ptr<SampleReader> reader;
  try {
    samples.resize(std::size_t{layout.width} * layout.height * layout.kept());
    reader = std::make_unique<SampleReader>(lib, tif, layout, samples);
    if (!reader->ReadBlocks(blocks)) return ReadError::kCorrupt;
  } catch (const std::bad_alloc&) {
    return ReadError::kOutOfMemory;
  }
  SamplesToBgra(layout, palette, samples, *result);
  return result;
}

// Kinds the sample path leaves alone, converted by libtiff to 8-bit RGBA (stored
// associated, as its raster interface gives it).
ReadResult DecodeThroughRgba(const Libtiff& lib, TIFF* tif, std::uint32_t width,
                             std::uint32_t height, FileBytes file) {
  char message[1024];
  if (lib.RgbaImageOk(tif, message) != 1) return ReadError::kUnsupported;
  const DecodeBudget budget = BudgetForFile(file.size());
  if (std::uint64_t{width} * height > budget.maxPixels) return ReadError::kOverBudget;
  TIFFRGBAImage rgba;
  if (lib.RgbaImageBegin(&rgba, tif, 0, message) != 1) return ReadError::kUnsupported;
  const std::unique_ptr<TIFFRGBAImage, decltype(lib.RgbaImageEnd)> end(&rgba, lib.RgbaImageEnd);
  // Rows as stored: the loader applies the Orientation tag itself.
  rgba.orientation = ORIENTATION_TOPLEFT;
  rgba.req_orientation = ORIENTATION_TOPLEFT;
  const bool grey = rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE;
  ReadResult result = NewImage(width, height, FormatForContent(rgba.alpha != 0, grey), file.size());
  if (!result) return result;
  DecodedImage& image = *result;
  if (lib.RgbaImageGet(&rgba, reinterpret_cast<std::uint32_t*>(image.bgra.data()), width, height) != 1) {
    return ReadError::kCorrupt;
  }
  // Each 32-bit pixel is A << 24 | B << 16 | G << 8 | R, premultiplied.
  for (std::size_t i = 0; i < image.bgra.size(); i += 4) {
    std::uint32_t pixel;
    std::memcpy(&pixel, &image.bgra[i], 4);
    const auto a = static_cast<std::uint8_t>(pixel >> 24);
    image.bgra[i + 0] = Unpremultiply(static_cast<std::uint8_t>(pixel >> 16), a);
    image.bgra[i + 1] = Unpremultiply(static_cast<std::uint8_t>(pixel >> 8), a);
    image.bgra[i + 2] = Unpremultiply(static_cast<std::uint8_t>(pixel), a);
    image.bgra[i + 3] = a;
  }
  return result;
}

}  // namespace

ReadResult ReadTiff(FileBytes file) {
  if (file.size() < 8 || (std::memcmp(file.data(), "II*\0", 4) != 0 &&
                          std::memcmp(file.data(), "MM\0*", 4) != 0 &&
                          std::memcmp(file.data(), "II+\0", 4) != 0 &&
                          std::memcmp(file.data(), "MM\0+", 4) != 0)) {
    return ReadError::kNotThisFormat;
  }
  const Libtiff* lib = LoadOnFirstUse<Libtiff>();
  if (lib == nullptr) return ReadError::kUnsupported;
  const std::unique_ptr<TIFFOpenOptions, decltype(lib->OptionsFree)> options(lib->OptionsAlloc(),
                                                                             lib->OptionsFree);
  if (!options) return ReadError::kOutOfMemory;
  lib->SetMaxSingleMemAlloc(options.get(),
                            static_cast<tmsize_t>(BudgetForFile(file.size()).maxLibraryBytes));
  MemoryFile memory{file};
  const std::unique_ptr<TIFF, decltype(lib->Close)> tif(
      lib->ClientOpen("image", "r", &memory, ReadFromMemory, RefuseWrite, SeekInMemory, CloseNothing,
                      MemorySize, MapMemory, UnmapNothing, options.get()),
      lib->Close);
  if (!tif) return ReadError::kBadHeader;
  std::uint32_t width = 0, height = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  if (lib->GetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      lib->GetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
    return ReadError::kBadHeader;
  }
  if (!IsAcceptableImageSize(width, height)) return ReadError::kBadSize;
  lib->GetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
  if (lib->IsCodecConfigured(compression) != 1) return ReadError::kUnsupported;
  const Layout stored = StoredLayout(*lib, tif.get(), width, height);
  const std::optional<Blocks> blocks = PageBlocks(*lib, tif.get(), stored);
  if (!blocks) return ReadError::kBadHeader;
  const std::optional<Layout> layout = SampleLayout(*lib, tif.get(), stored);
  // libtiff's RGBA interface may decode every plane; the sample path, the kept ones.
  const int planes = !stored.separate() ? 1 : layout ? layout->kept() : stored.samples;
  if (!WithinBudget(stored, *blocks, planes, BudgetForFile(file.size()))) {
    return ReadError::kOverBudget;
  }
  if (layout) return DecodeSamples(*lib, tif.get(), *layout, *blocks, file);
  return DecodeThroughRgba(*lib, tif.get(), width, height, file);
}

}  // namespace d3dx9
