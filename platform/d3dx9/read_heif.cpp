/*
 * Decodes the primary image of a HEIF file to 8-bit BGRA, using libheif loaded at run time.
 * ReadHeif checks the brand, sets the size limit, parses the file and allocates the result from
 * the declared size before it lets libheif decode, so an unacceptable size is refused ahead of the
 * costly step. The decoded plane is then copied row by row with red and blue exchanged. Each
 * libheif object belongs to a unique_ptr that calls the library's own release function, so an
 * early return frees whatever has been acquired.
 */
#include "d3dx9/read_heif.h"

#include "d3dx9/content_format.h"
#include "d3dx9/decode_budget.h"
#include "d3dx9/file_type_box.h"
#include "d3dx9/new_image.h"
#include "d3dx9/shared_library.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace d3dx9 {
namespace {

struct Libheif {
  SharedLibrary library;
  decltype(&::heif_context_alloc) ContextAlloc = nullptr;
  decltype(&::heif_context_free) ContextFree = nullptr;
  decltype(&::heif_context_set_maximum_image_size_limit) SetMaximumImageSize = nullptr;
  decltype(&::heif_context_read_from_memory_without_copy) ReadFromMemory = nullptr;
  decltype(&::heif_context_get_primary_image_handle) GetPrimaryImage = nullptr;
  decltype(&::heif_image_handle_release) HandleRelease = nullptr;
  decltype(&::heif_image_handle_get_width) HandleWidth = nullptr;
  decltype(&::heif_image_handle_get_height) HandleHeight = nullptr;
  decltype(&::heif_image_handle_has_alpha_channel) HandleHasAlpha = nullptr;
  decltype(&::heif_decoding_options_alloc) OptionsAlloc = nullptr;
  decltype(&::heif_decoding_options_free) OptionsFree = nullptr;
  decltype(&::heif_decode_image) DecodeImage = nullptr;
  decltype(&::heif_image_release) ImageRelease = nullptr;
  decltype(&::heif_image_get_width) ImageWidth = nullptr;
  decltype(&::heif_image_get_height) ImageHeight = nullptr;
  decltype(&::heif_image_get_plane_readonly) PlaneReadonly = nullptr;

  static std::optional<Libheif> Load() {
    std::optional<SharedLibrary> library = SharedLibrary::Open("libheif.so.1");
    if (!library) return std::nullopt;
    Libheif heif{std::move(*library)};
    const SharedLibrary& l = heif.library;
    // The load succeeds only if every name is found, so ReadHeif can call these pointers untested.
    // A library that lacks one of them is treated like one that is absent.
    if (!l.Bind("heif_context_alloc", heif.ContextAlloc) ||
        !l.Bind("heif_context_free", heif.ContextFree) ||
        !l.Bind("heif_context_set_maximum_image_size_limit", heif.SetMaximumImageSize) ||
        !l.Bind("heif_context_read_from_memory_without_copy", heif.ReadFromMemory) ||
        !l.Bind("heif_context_get_primary_image_handle", heif.GetPrimaryImage) ||
        !l.Bind("heif_image_handle_release", heif.HandleRelease) ||
        !l.Bind("heif_image_handle_get_width", heif.HandleWidth) ||
        !l.Bind("heif_image_handle_get_height", heif.HandleHeight) ||
        !l.Bind("heif_image_handle_has_alpha_channel", heif.HandleHasAlpha) ||
        !l.Bind("heif_decoding_options_alloc", heif.OptionsAlloc) ||
        !l.Bind("heif_decoding_options_free", heif.OptionsFree) ||
        !l.Bind("heif_decode_image", heif.DecodeImage) ||
        !l.Bind("heif_image_release", heif.ImageRelease) ||
        !l.Bind("heif_image_get_width", heif.ImageWidth) ||
        !l.Bind("heif_image_get_height", heif.ImageHeight) ||
        !l.Bind("heif_image_get_plane_readonly", heif.PlaneReadonly)) {
      return std::nullopt;
    }
    return heif;
  }
};

ReadError ErrorFor(const heif_error& error) {
  switch (error.code) {
    case heif_error_Invalid_input:
      // Running out of data is a subcode of invalid input, so only the subcode tells a file cut
      // short from a damaged one.
      return error.subcode == heif_suberror_End_of_data ? ReadError::kTruncated : ReadError::kCorrupt;
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
      return ReadError::kUnsupported;
    case heif_error_Memory_allocation_error:
      // A breached limit arrives under the memory code as well; the subcode separates it from an
      // allocation that really failed.
      return error.subcode == heif_suberror_Security_limit_exceeded ? ReadError::kOverBudget
                                                                     : ReadError::kOutOfMemory;
    default:
      return ReadError::kCorrupt;
  }
}

}  // namespace

ReadResult ReadHeif(FileBytes file) {
  // A brand names the kind of container, not always the codec: mif1 and msf1 are generic, so a
  // file that passes here can still be refused as unsupported later.
  if (!HasFileTypeBrand(file, {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})) {
    return ReadError::kNotThisFormat;
  }
  const Libheif* heif = LoadOnFirstUse<Libheif>();
  if (heif == nullptr) return ReadError::kUnsupported;
  // The deleter is a function pointer found at run time, so it must be handed over with the
  // object; the type alone does not say what to call.
  const std::unique_ptr<heif_context, decltype(heif->ContextFree)> context(heif->ContextAlloc(),
                                                                           heif->ContextFree);
  if (!context) return ReadError::kOutOfMemory;
  // Converting the root to int rounds it down: 1,000,000 pixels give a side of 1000 and 999,999
  // give 999, so the square does not exceed the budget.
  const DecodeBudget budget = BudgetForFile(file.size());
  // libheif holds every image it decodes for the file (the picture, its tiles, its
  // alpha) to one limit on each side; a square of that side holds the file's budget.
  heif->SetMaximumImageSize(context.get(),
                            static_cast<int>(std::sqrt(static_cast<double>(budget.maxPixels))));
  // The limit must be set before this call to apply while the file is parsed. The context uses the
  // file's bytes in place, so they have to stay valid until the context is freed when this
  // function returns.
  heif_error error = heif->ReadFromMemory(context.get(), file.data(), file.size(), nullptr);
  if (error.code != heif_error_Ok) return ErrorFor(error);
  heif_image_handle* primary = nullptr;
  error = heif->GetPrimaryImage(context.get(), &primary);
  if (error.code != heif_error_Ok) return ErrorFor(error);
  const std::unique_ptr<heif_image_handle, decltype(heif->HandleRelease)> handle(primary,
                                                                                 heif->HandleRelease);
  // This one flag picks the result's format, the layout asked of the decoder and the bytes per
  // pixel in the copy, and the three must agree.
  const bool alpha = heif->HandleHasAlpha(handle.get()) != 0;
  const int width = heif->HandleWidth(handle.get());
  const int height = heif->HandleHeight(handle.get());
  // Clamping turns a negative size into 0; converted directly, it would become a huge unsigned
  // number.
  ReadResult image = NewImage(static_cast<std::uint32_t>(std::max(width, 0)),
                              static_cast<std::uint32_t>(std::max(height, 0)),
                              FormatForContent(alpha, false), file.size());
  if (!image) return image;

  const std::unique_ptr<heif_decoding_options, decltype(heif->OptionsFree)> options(heif->OptionsAlloc(),
                                                                                   heif->OptionsFree);
  if (!options) return ReadError::kOutOfMemory;
  // The copy below reads one byte per channel, so deeper images, such as 10-bit ones, have to be
  // brought down to 8 bits.
  options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  // Interleaved output puts all the channels in a single plane, which is why only one plane is
  // fetched afterwards.
  error = heif->DecodeImage(handle.get(), &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get());
  if (error.code != heif_error_Ok) return ErrorFor(error);
  const std::unique_ptr<heif_image, decltype(heif->ImageRelease)> pixels(decoded, heif->ImageRelease);
  int stride = 0;
  const std::uint8_t* plane = heif->PlaneReadonly(pixels.get(), heif_channel_interleaved, &stride);
  // The copy loops run to the handle's width and height, so a decoded image of any other size must
  // stop here: a smaller one would be read past its end.
  if (plane == nullptr || heif->ImageWidth(pixels.get(), heif_channel_interleaved) != width ||
      heif->ImageHeight(pixels.get(), heif_channel_interleaved) != height) {
    return ReadError::kCorrupt;
  }
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    // Source rows are stride bytes apart, which may include padding: a 5-pixel RGB row holds 15
    // bytes but the next may start at 16 or later. Rows in the result are packed at width * 4. The
    // wide cast keeps y * stride from overflowing an int.
    const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* out = image->bgra.data() + std::size_t(y) * image->width * 4;
    for (int x = 0; x < width; ++x, in += channels, out += 4) {
      // An RGB pixel of 10, 20, 30 is stored as 30, 20, 10, 255; with an alpha image the fourth
      // byte is copied instead.
      out[0] = in[2], out[1] = in[1], out[2] = in[0];
      out[3] = alpha ? in[3] : 255;
    }
  }
  return image;
}

}  // namespace d3dx9
