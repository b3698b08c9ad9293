/*
 * Decodes the first frame of an AVIF file with a libavif that is opened at run time. ReadAvif
 * checks the file's brand, lets libavif parse and decode under the file's pixel budget, has it
 * convert the frame straight into a new BGRA image, and then crops, turns and mirrors that image.
 * The frame belongs to the decoder, so the decoder has to live until the transforms are done.
 * Failures come back as a ReadError, including a failed allocation during the transforms.
 */
#include "d3dx9/read_avif.h"

#include "d3dx9/content_format.h"
#include "d3dx9/decode_budget.h"
#include "d3dx9/file_type_box.h"
#include "d3dx9/new_image.h"
#include "d3dx9/orientation.h"
#include "d3dx9/shared_library.h"

#include <avif/avif.h>

#include <algorithm>
#include <memory>

namespace d3dx9 {
namespace {

// The pointer types are taken from the declarations in avif.h, so each call is checked against the
// header although nothing here is called by its linked name. The library handle is kept beside the
// pointers bound from it and moves with them.
struct Libavif {
  SharedLibrary library;
  decltype(&::avifDecoderCreate) DecoderCreate = nullptr;
  decltype(&::avifDecoderDestroy) DecoderDestroy = nullptr;
  decltype(&::avifDecoderSetIOMemory) SetIOMemory = nullptr;
  decltype(&::avifDecoderParse) Parse = nullptr;
  decltype(&::avifDecoderNextImage) NextImage = nullptr;
  decltype(&::avifRGBImageSetDefaults) RgbImageSetDefaults = nullptr;
  decltype(&::avifImageYUVToRGB) YuvToRgb = nullptr;
  decltype(&::avifCropRectConvertCleanApertureBox) CleanApertureToCrop = nullptr;

  static std::optional<Libavif> Load() {
    // The reader also uses the fields of libavif's structs directly, so the library opened here
    // must have the same binary layout as the avif.h it is compiled with.
    std::optional<SharedLibrary> library = SharedLibrary::Open("libavif.so.15");
    if (!library) return std::nullopt;
    Libavif avif{std::move(*library)};
    const SharedLibrary& l = avif.library;
    // All or nothing: one failed Bind gives up the whole library, so callers need not test single
    // pointers.
    if (!l.Bind("avifDecoderCreate", avif.DecoderCreate) ||
        !l.Bind("avifDecoderDestroy", avif.DecoderDestroy) ||
        !l.Bind("avifDecoderSetIOMemory", avif.SetIOMemory) ||
        !l.Bind("avifDecoderParse", avif.Parse) || !l.Bind("avifDecoderNextImage", avif.NextImage) ||
        !l.Bind("avifRGBImageSetDefaults", avif.RgbImageSetDefaults) ||
        !l.Bind("avifImageYUVToRGB", avif.YuvToRgb) ||
        !l.Bind("avifCropRectConvertCleanApertureBox", avif.CleanApertureToCrop)) {
      return std::nullopt;
    }
    return avif;
  }
};

// Meant for failures only: AVIF_RESULT_OK has no case of its own and would come out as kCorrupt.
ReadError ErrorFor(avifResult result) {
  switch (result) {
    case AVIF_RESULT_TRUNCATED_DATA:
      return ReadError::kTruncated;
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
    case AVIF_RESULT_NOT_IMPLEMENTED:
    case AVIF_RESULT_UNSUPPORTED_DEPTH:
      return ReadError::kUnsupported;
    case AVIF_RESULT_OUT_OF_MEMORY:
      return ReadError::kOutOfMemory;
    case AVIF_RESULT_INVALID_FTYP:
      return ReadError::kBadHeader;
    default:
      return ReadError::kCorrupt;
  }
}

// Copies the rectangle row by row and does not check it, so `rect` must lie inside `image`. With
// an image 10 wide and a rect at (2, 1), the first row starts at byte (1 * 10 + 2) * 4 = 48.
DecodedImage Crop(const DecodedImage& image, const avifCropRect& rect) {
  DecodedImage cropped;
  cropped.width = rect.width;
  cropped.height = rect.height;
  cropped.format = image.format;
  cropped.bgra.resize(std::size_t{rect.width} * rect.height * 4);
  for (std::uint32_t y = 0; y < rect.height; ++y) {
    const auto from = image.bgra.begin() +
                      static_cast<std::ptrdiff_t>((std::size_t{rect.y + y} * image.width + rect.x) * 4);
    std::copy(from, from + static_cast<std::ptrdiff_t>(rect.width) * 4,
              cropped.bgra.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * rect.width * 4));
  }
  return cropped;
}

// The decoded frame's transforms applied, in the order the format gives them.
DecodedImage Transform(const Libavif& avif, const avifImage& frame, DecodedImage image) {
  // The crop comes first because the clean aperture is given in the coordinates of the unturned
  // picture. When it cannot be converted to a rectangle, or the rectangle is empty, the picture
  // stays whole.
  if (frame.transformFlags & AVIF_TRANSFORM_CLAP) {
    avifCropRect rect;
    avifDiagnostics diagnostics;
    if (avif.CleanApertureToCrop(&rect, &frame.clap, image.width, image.height, frame.yuvFormat,
                                 &diagnostics) &&
        rect.width > 0 && rect.height > 0) {
      image = Crop(image, rect);
    }
  }
  const int turns = (frame.transformFlags & AVIF_TRANSFORM_IROT) ? frame.irot.angle : 0;
  // Mode 0 is a real mirror (top and bottom), so a missing imir needs another value; -1 selects
  // the column without a mirror.
  const int mirror = (frame.transformFlags & AVIF_TRANSFORM_IMIR) ? frame.imir.mode : -1;
  return Reorient(std::move(image), OrientationFromTurnAndMirror(turns, mirror));
}

}  // namespace

ReadResult ReadAvif(FileBytes file) {
  // Tested before the library is loaded, so a file of another format gets kNotThisFormat even
  // where libavif is not installed.
  if (!HasFileTypeBrand(file, {"avif", "avis"})) return ReadError::kNotThisFormat;
  const Libavif* avif = LoadOnFirstUse<Libavif>();
  if (avif == nullptr) return ReadError::kUnsupported;
  // The deleter is the library's own destroy function, so every return below frees the decoder and
  // the frame it owns.
  const std::unique_ptr<avifDecoder, decltype(avif->DecoderDestroy)> decoder(avif->DecoderCreate(),
                                                                             avif->DecoderDestroy);
  if (!decoder) return ReadError::kOutOfMemory;
  const DecodeBudget budget = BudgetForFile(file.size());
  decoder->maxThreads = 1;
  decoder->imageSizeLimit = static_cast<std::uint32_t>(budget.maxPixels);
  // No side can be longer than the total pixel count, so the pixel limits serve as a side limit
  // too. These fields must be set before Parse, which reads them.
  decoder->imageDimensionLimit = static_cast<std::uint32_t>(std::min(budget.maxPixels, kMaxImagePixels));
  // A missing pixi or alpha ispe is tolerated, as most decoders tolerate it; an invalid
  // clean aperture is not.
  decoder->strictFlags = AVIF_STRICT_CLAP_VALID;
  // libavif reads the bytes in place, so `file` must stay valid while the decoder lives. Each
  // later step runs only if the one before succeeded, so `result` keeps the first failure.
  avifResult result = avif->SetIOMemory(decoder.get(), file.data(), file.size());
  if (result == AVIF_RESULT_OK) result = avif->Parse(decoder.get());
  if (result == AVIF_RESULT_OK) result = avif->NextImage(decoder.get());
  if (result != AVIF_RESULT_OK) return ErrorFor(result);
  const avifImage& frame = *decoder->image;
  ReadResult image = NewImage(frame.width, frame.height,
                              FormatForContent(frame.alphaPlane != nullptr,
                                               frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV400),
                              file.size());
  if (!image) return image;
  avifRGBImage rgb;
  // Fills in the size and the other fields from the frame, so it has to run before the settings
  // below, which it would overwrite.
  avif->RgbImageSetDefaults(&rgb, &frame);
  rgb.format = AVIF_RGB_FORMAT_BGRA;
  rgb.depth = 8;
  rgb.alphaPremultiplied = AVIF_FALSE;  // straight alpha, converted from premultiplied files
  rgb.pixels = image->bgra.data();
  // Rows are packed without padding, as DecodedImage stores them: 302 pixels take 1208 bytes.
  rgb.rowBytes = image->width * 4;
  result = avif->YuvToRgb(&frame, &rgb);
  if (result != AVIF_RESULT_OK) return ErrorFor(result);
  // Cropping and turning each allocate a new pixel buffer and may throw; callers get a ReadError
  // instead.
  try {
    return Transform(*avif, frame, std::move(*image));
  } catch (const std::bad_alloc&) {
    return ReadError::kOutOfMemory;
  }
}

}  // namespace d3dx9
