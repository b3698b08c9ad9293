/*
 * Decodes a WebP file into one BGRA image, taking the first frame when the file is animated.
 * ReadWebp checks the signature, reads the features from the header and creates the image from
 * them, so its size and format are settled before any pixel is decoded. A still picture is then
 * decoded by libwebp straight into that image, while an animation goes through the demux library,
 * whose canvas is copied out. Both libraries are loaded at run time, and a failed load is reported
 * as unsupported.
 */
#include "d3dx9/read_webp.h"

#include "d3dx9/content_format.h"
#include "d3dx9/new_image.h"
#include "d3dx9/shared_library.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace d3dx9 {
namespace {

// The header's WebPGetFeatures and WebPInitDecoderConfig are inline wrappers, so the exported
// Internal functions behind them are bound, and callers must pass the ABI version themselves.
struct Webp {
  SharedLibrary library;
  decltype(&::WebPGetFeaturesInternal) GetFeatures = nullptr;
  decltype(&::WebPInitDecoderConfigInternal) InitDecoderConfig = nullptr;
  decltype(&::WebPDecode) Decode = nullptr;

  static std::optional<Webp> Load() {
    std::optional<SharedLibrary> library = SharedLibrary::Open("libwebp.so.7");
    if (!library) return std::nullopt;
    // The library moves in beside its function pointers, which are usable only while it stays
    // loaded.
    Webp webp{std::move(*library)};
    if (!webp.library.Bind("WebPGetFeaturesInternal", webp.GetFeatures) ||
        !webp.library.Bind("WebPInitDecoderConfigInternal", webp.InitDecoderConfig) ||
        !webp.library.Bind("WebPDecode", webp.Decode)) {
      return std::nullopt;
    }
    return webp;
  }
};

// Animations are composited by the demultiplexing library's animation decoder.
struct WebpAnimation {
  SharedLibrary library;
  decltype(&::WebPAnimDecoderOptionsInitInternal) OptionsInit = nullptr;
  decltype(&::WebPAnimDecoderNewInternal) New = nullptr;
  decltype(&::WebPAnimDecoderGetInfo) GetInfo = nullptr;
  decltype(&::WebPAnimDecoderGetNext) GetNext = nullptr;
  decltype(&::WebPAnimDecoderDelete) Delete = nullptr;

  static std::optional<WebpAnimation> Load() {
    std::optional<SharedLibrary> library = SharedLibrary::Open("libwebpdemux.so.2");
    if (!library) return std::nullopt;
    WebpAnimation anim{std::move(*library)};
    if (!anim.library.Bind("WebPAnimDecoderOptionsInitInternal", anim.OptionsInit) ||
        !anim.library.Bind("WebPAnimDecoderNewInternal", anim.New) ||
        !anim.library.Bind("WebPAnimDecoderGetInfo", anim.GetInfo) ||
        !anim.library.Bind("WebPAnimDecoderGetNext", anim.GetNext) ||
        !anim.library.Bind("WebPAnimDecoderDelete", anim.Delete)) {
      return std::nullopt;
    }
    return anim;
  }
};

// Call this only with a failed status: VP8_STATUS_OK would fall to the default and come out as
// corrupt.
ReadError ErrorFor(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return ReadError::kTruncated;
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return ReadError::kUnsupported;
    case VP8_STATUS_OUT_OF_MEMORY:
      return ReadError::kOutOfMemory;
    default:
      return ReadError::kCorrupt;
  }
}

ReadResult DecodeStill(const Webp& webp, FileBytes file, DecodedImage image) {
  WebPDecoderConfig config;
  if (!webp.InitDecoderConfig(&config, WEBP_DECODER_ABI_VERSION)) return ReadError::kUnsupported;
  config.output.colorspace = MODE_BGRA;
  // With external memory the decoder writes into the buffer given here instead of allocating its
  // own, so there is no output to copy or free afterwards.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bgra.data();
  // The stride is in bytes: a row 100 pixels wide takes 400.
  config.output.u.RGBA.stride = static_cast<int>(image.width * 4);
  config.output.u.RGBA.size = image.bgra.size();
  const VP8StatusCode status = webp.Decode(file.data(), file.size(), &config);
  if (status != VP8_STATUS_OK) return ErrorFor(status);
  // A lossless image without alpha can still hold transparent pixels (palette indices
  // past its end give transparent black); its format says opaque, so they are.
  if (image.format != D3DFMT_A8R8G8B8) {
    // Alpha is the fourth byte of each BGRA pixel, hence the start at 3.
    for (std::size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 255;
  }
  return image;
}

ReadResult DecodeFirstFrame(FileBytes file, DecodedImage image) {
  // Loaded only once an animated file turns up, so still pictures decode without the demux
  // library.
  const WebpAnimation* anim = LoadOnFirstUse<WebpAnimation>();
  if (anim == nullptr) return ReadError::kUnsupported;
  WebPAnimDecoderOptions options;
  if (!anim->OptionsInit(&options, WEBP_DEMUX_ABI_VERSION)) return ReadError::kUnsupported;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{file.data(), file.size()};
  const std::unique_ptr<WebPAnimDecoder, decltype(anim->Delete)> decoder(
      anim->New(&data, &options, WEBP_DEMUX_ABI_VERSION), anim->Delete);
  WebPAnimInfo info;
  if (!decoder || !anim->GetInfo(decoder.get(), &info)) return ReadError::kCorrupt;
  // The copy below takes image.bgra.size() bytes from the canvas, so both must have the same
  // dimensions.
  if (info.canvas_width != image.width || info.canvas_height != image.height) {
    return ReadError::kBadHeader;
  }
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!anim->GetNext(decoder.get(), &canvas, &timestamp)) return ReadError::kCorrupt;
  // The canvas belongs to the decoder and goes away with it on return, so its pixels are copied
  // out.
  std::memcpy(image.bgra.data(), canvas, image.bgra.size());
  return image;
}

}  // namespace

ReadResult ReadWebp(FileBytes file) {
  // Bytes 4 to 7 hold the RIFF chunk size, which is not compared.
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
    return ReadError::kNotThisFormat;
  }
  const Webp* webp = LoadOnFirstUse<Webp>();
  if (webp == nullptr) return ReadError::kUnsupported;
  WebPBitstreamFeatures features;
  const VP8StatusCode status =
      webp->GetFeatures(file.data(), file.size(), &features, WEBP_DECODER_ABI_VERSION);
  if (status != VP8_STATUS_OK) return ErrorFor(status);
  ReadResult image = NewImage(static_cast<std::uint32_t>(features.width),
                              static_cast<std::uint32_t>(features.height),
                              FormatForContent(features.has_alpha != 0, false), file.size());
  if (!image) return image;
  // WebPDecode does not handle animated files, so they need the other path.
  return features.has_animation ? DecodeFirstFrame(file, std::move(*image))
                                : DecodeStill(*webp, file, std::move(*image));
}

}  // namespace d3dx9
