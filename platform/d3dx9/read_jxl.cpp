/*
 * Decodes a JPEG XL file held in memory into a B, G, R, A image, using a libjxl that is opened at
 * run time rather than linked. The signature is checked first, so other data is turned away before
 * the library is looked up. After that an event loop drives the decoder: the basic info sizes the
 * image and fixes the channel count, the colour event asks for sRGB, the buffer request supplies
 * scratch memory, and the full-image event reorders that memory into the result. The later steps
 * rely on the image and channel count set by the first, and check for them. Stderr stays
 * redirected for as long as the decoder lives.
 */
#include "d3dx9/read_jxl.h"

#include "d3dx9/content_format.h"
#include "d3dx9/new_image.h"
#include "d3dx9/shared_library.h"

#include <fcntl.h>
#include <jxl/decode.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace d3dx9 {
namespace {

// The pointer types come from the libjxl header through decltype, which names the functions
// without linking to them. The library handle sits beside the pointers because they point into its
// loaded code.
struct Libjxl {
  SharedLibrary library;
  decltype(&::JxlDecoderCreate) Create = nullptr;
  decltype(&::JxlDecoderDestroy) Destroy = nullptr;
  decltype(&::JxlDecoderSubscribeEvents) SubscribeEvents = nullptr;
  decltype(&::JxlDecoderSetInput) SetInput = nullptr;
  decltype(&::JxlDecoderCloseInput) CloseInput = nullptr;
  decltype(&::JxlDecoderProcessInput) ProcessInput = nullptr;
  decltype(&::JxlDecoderGetBasicInfo) GetBasicInfo = nullptr;
  decltype(&::JxlDecoderSetPreferredColorProfile) SetPreferredColorProfile = nullptr;
  decltype(&::JxlDecoderSetUnpremultiplyAlpha) SetUnpremultiplyAlpha = nullptr;
  decltype(&::JxlDecoderImageOutBufferSize) ImageOutBufferSize = nullptr;
  decltype(&::JxlDecoderSetImageOutBuffer) SetImageOutBuffer = nullptr;

  static std::optional<Libjxl> Load() {
    // The soname carries the ABI version, which has to agree with the header that supplied the
    // pointer types.
    std::optional<SharedLibrary> library = SharedLibrary::Open("libjxl.so.0.7");
    if (!library) return std::nullopt;
    Libjxl jxl{std::move(*library)};
    const SharedLibrary& l = jxl.library;
    // One missing symbol rejects the whole library, so code holding a loaded Libjxl can call
    // through each pointer without a null check.
    if (!l.Bind("JxlDecoderCreate", jxl.Create) || !l.Bind("JxlDecoderDestroy", jxl.Destroy) ||
        !l.Bind("JxlDecoderSubscribeEvents", jxl.SubscribeEvents) ||
        !l.Bind("JxlDecoderSetInput", jxl.SetInput) ||
        !l.Bind("JxlDecoderCloseInput", jxl.CloseInput) ||
        !l.Bind("JxlDecoderProcessInput", jxl.ProcessInput) ||
        !l.Bind("JxlDecoderGetBasicInfo", jxl.GetBasicInfo) ||
        !l.Bind("JxlDecoderSetPreferredColorProfile", jxl.SetPreferredColorProfile) ||
        !l.Bind("JxlDecoderSetUnpremultiplyAlpha", jxl.SetUnpremultiplyAlpha) ||
        !l.Bind("JxlDecoderImageOutBufferSize", jxl.ImageOutBufferSize) ||
        !l.Bind("JxlDecoderSetImageOutBuffer", jxl.SetImageOutBuffer)) {
      return std::nullopt;
    }
    return jxl;
  }
};

// libjxl 0.7 as Debian builds it prints a line on stderr for every fault it finds in
// the data. While a decoder runs, stderr goes to /dev/null; the program writes nothing
// there while it loads a texture.
class SilencedStderr {
 public:
  SilencedStderr() {
    // Text already buffered goes out to the real stderr before the descriptor is switched.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only if the old descriptor was saved, since otherwise there would be no way back.
    // The duplicate keeps /dev/null open after `null` is closed.
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~SilencedStderr() {
    // A negative value means the constructor never redirected, so there is nothing to restore.
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  SilencedStderr(const SilencedStderr&) = delete;
  SilencedStderr& operator=(const SilencedStderr&) = delete;

 private:
  int saved_;
};

bool IsJxl(FileBytes file) {
  static constexpr std::uint8_t kContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  // Accepts the two-byte start of a bare codestream or the container's signature box. The size
  // tests come first, so an empty or very short file is never read past its end.
  return (file.size() >= 2 && file[0] == 0xFF && file[1] == 0x0A) ||
         (file.size() >= 12 && std::memcmp(file.data(), kContainer, 12) == 0);
}

JxlColorEncoding Srgb(bool grey) {
  JxlColorEncoding srgb{};
  srgb.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
  srgb.white_point = JXL_WHITE_POINT_D65;
  srgb.primaries = JXL_PRIMARIES_SRGB;
  srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
  return srgb;
}

// Grey and alpha pairs (grey images) or R, G, B, A quads, as libjxl writes them, to
// B, G, R, A.
void ToBgra(const std::vector<std::uint8_t>& pixels, bool grey, DecodedImage& image) {
  // Needs `pixels` tightly packed and `bgra` already sized. For pixel 1, a grey image reads bytes
  // 2 and 3, a colour one bytes 4 to 7, and both write bytes 4 to 7. Widening to size_t before
  // multiplying keeps the count from wrapping at 32 bits.
  for (std::size_t i = 0, n = std::size_t{image.width} * image.height; i < n; ++i) {
    std::uint8_t* out = &image.bgra[i * 4];
    if (grey) {
      out[0] = out[1] = out[2] = pixels[i * 2];
      out[3] = pixels[i * 2 + 1];
    } else {
      out[0] = pixels[i * 4 + 2], out[1] = pixels[i * 4 + 1], out[2] = pixels[i * 4];
      out[3] = pixels[i * 4 + 3];
    }
  }
}

}  // namespace

ReadResult ReadJxl(FileBytes file) {
  if (!IsJxl(file)) return ReadError::kNotThisFormat;
  const Libjxl* jxl = LoadOnFirstUse<Libjxl>();
  if (jxl == nullptr) return ReadError::kUnsupported;
  const SilencedStderr quiet;
  // Declared after `quiet`, so it is destroyed first, on every return path, while stderr is still
  // silenced.
  const std::unique_ptr<JxlDecoder, decltype(jxl->Destroy)> decoder(jxl->Create(nullptr), jxl->Destroy);
  if (!decoder) return ReadError::kOutOfMemory;
  if (jxl->SubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                              JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      jxl->SetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      jxl->SetInput(decoder.get(), file.data(), file.size()) != JXL_DEC_SUCCESS) {
    return ReadError::kUnsupported;
  }
  // Tells libjxl that the whole file has been supplied and no further input will follow.
  jxl->CloseInput(decoder.get());

  JxlBasicInfo info{};
  bool grey = false;
  // Starts out as an error, so `!image` below catches a frame event that arrives before the basic
  // info.
  ReadResult image = ReadError::kCorrupt;
  std::vector<std::uint8_t> pixels;
  // The final 0 asks for rows without padding, as ToBgra's indexing requires; byte order has no
  // bearing on 8-bit samples.
  JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  // Each event either consumes input or ends the loop, so it ends with the data.
  for (;;) {
    switch (jxl->ProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        if (jxl->GetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return ReadError::kBadHeader;
        grey = info.num_color_channels == 1;
        format.num_channels = grey ? 2 : 4;
        // From orientation 5 on, the shown image is the stored one turned on its side.
        const bool sideways = info.orientation >= JXL_ORIENT_TRANSPOSE;
        // With 640 x 480 in the info and an orientation of 6, the image is made 480 wide and 640
        // high. The file's size is passed along too, and a refusal by NewImage is returned as it
        // stands.
        image = NewImage(sideways ? info.ysize : info.xsize, sideways ? info.xsize : info.ysize,
                         FormatForContent(info.alpha_bits > 0, grey), file.size());
        if (!image) return image;
        break;
      }
      case JXL_DEC_COLOR_ENCODING: {
        // Refused for images not stored in XYB, which keep their own space.
        const JxlColorEncoding srgb = Srgb(grey);
        jxl->SetPreferredColorProfile(decoder.get(), &srgb);
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        std::size_t size = 0;
        // libjxl's size must equal the image's own count, since ToBgra walks the buffer by the
        // image's dimensions: 16 x 16 needs 1024 bytes in colour, 512 in grey.
        if (!image || jxl->ImageOutBufferSize(decoder.get(), &format, &size) != JXL_DEC_SUCCESS ||
            size != std::size_t{image->width} * image->height * format.num_channels) {
          return ReadError::kCorrupt;
        }
        try {
          pixels.resize(size);
        } catch (const std::bad_alloc&) {
          return ReadError::kOutOfMemory;
        }
        // libjxl keeps this pointer and writes through it during later ProcessInput calls, so
        // `pixels` must not be resized while decoding goes on.
        if (jxl->SetImageOutBuffer(decoder.get(), &format, pixels.data(), size) != JXL_DEC_SUCCESS) {
          return ReadError::kCorrupt;
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE:  // the first frame, all that is shown
        // If no buffer was ever requested, `pixels` is still empty and fails this comparison.
        if (!image || pixels.size() != std::size_t{image->width} * image->height * format.num_channels) {
          return ReadError::kCorrupt;
        }
        ToBgra(pixels, grey, *image);
        return image;
      // The whole file was handed over at the start, so a request for more means that it ends too
      // early.
      case JXL_DEC_NEED_MORE_INPUT:
        return ReadError::kTruncated;
      case JXL_DEC_SUCCESS:  // ended without a frame
        return ReadError::kCorrupt;
      case JXL_DEC_ERROR:
      default:
        return ReadError::kCorrupt;
    }
  }
}

}  // namespace d3dx9
