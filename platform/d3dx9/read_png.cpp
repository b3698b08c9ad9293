// libpng's simplified reader is not used: it converts the stored values from the file's
// gAMA to sRGB (and treats 16-bit data as linear light), and in libpng 1.6.39 it misplaces
// the pixels of interlaced 16-bit images read as 8-bit. The plain reader, asked for no
// gamma handling, hands back the stored values.
#include "d3dx9/read_png.h"

#include "d3dx9/byte_source.h"
#include "d3dx9/decode_budget.h"
#include "d3dx9/inflated_png_stream.h"
#include "d3dx9/rgb_order.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace d3dx9 {
namespace {

struct FileInput {
  ByteSource* bytes;
  InflatedPngStream* ahead = nullptr;  // the file with its image data inflated, if so read
  std::uint64_t position = 0;
  bool ranOut = false;
};

void ReadFromFile(png_structp png, png_bytep out, size_t length) {
  auto* input = static_cast<FileInput*>(png_get_io_ptr(png));
  if (input->ahead != nullptr) {
    const InflatedPngStream::Read read = input->ahead->Next(out, length);
    if (read == InflatedPngStream::Read::kRead) return;
    input->ranOut = read == InflatedPngStream::Read::kRanOut;
    png_error(png, input->ranOut ? "read past the end" : "CRC error");
  }
  if (!input->bytes->Copy(input->position, length, out)) {
    input->ranOut = true;
    png_error(png, "read past the end");
  }
  input->position += length;
}

[[noreturn]] void JumpToCleanup(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng's memory, each request held to the file's budget: a chunk's length is only a
// claim, and libpng takes that much for an ancillary chunk before reading a byte of it
// (a refused request makes it skip the chunk, whose reading then runs out).
png_voidp AllocateWithinBudget(png_structp png, png_alloc_size_t bytes) {
  return bytes <= *static_cast<const std::uint64_t*>(png_get_mem_ptr(png)) ? std::malloc(bytes)
                                                                          : nullptr;
}
void Free(png_structp, png_voidp memory) { std::free(memory); }

D3DFORMAT FormatFor(int colourType, bool hasTrns) {
  if ((colourType & PNG_COLOR_MASK_ALPHA) || hasTrns) return D3DFMT_A8R8G8B8;
  if (!(colourType & PNG_COLOR_MASK_COLOR)) return D3DFMT_L8;
  return D3DFMT_X8R8G8B8;
}

// Whether the image's rows come as 8-bit R, G, B that need nothing but their order
// changed, which rgb_order.h does several pixels at once rather than libpng's a byte at
// a time.
bool IsPlainRgb8(png_structp png, png_infop info) {
  return png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
         !png_get_valid(png, info, PNG_INFO_tRNS) &&
         png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
}

// Every input reaches 8-bit B, G, R, then A unless `threeBytes`: palettes and low depths
// expanded, tRNS made alpha, 16 bits rounded, grey copied into three channels, opaque
// alpha added.
void RequestBgr8(png_structp png, png_infop info, bool threeBytes) {
  png_set_expand(png);
  png_set_scale_16(png);
  if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!threeBytes) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // ignored where alpha exists
}

// A table of `height` rows from `first`, `stride` bytes apart.
bool PointRows(std::uint8_t* first, std::size_t stride, std::uint32_t height,
               std::vector<png_bytep>* rows) {
  try {
    rows->resize(height);
    for (std::size_t y = 0; y < height; ++y) (*rows)[y] = first + y * stride;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Resized(std::vector<std::uint8_t>* bytes, std::size_t size) {
  try {
    bytes->resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Allocate(DecodedImage* image, std::vector<png_bytep>* rows) {
  try {
    const std::size_t stride = std::size_t{image->width} * 4;
    image->bgra.resize(stride * image->height);
    return PointRows(image->bgra.data(), stride, image->height, rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Decodes into `sink`, straight into its rows when it offers B, G, R ones; otherwise an
// interlaced image is first assembled in `whole`, through the row table `rows`, since
// its passes revisit every row, and a plain R, G, B row is read into `fileRow`. Between
// setjmp and a jump only libpng's own structures and the objects reached through the
// pointers change, so nothing here is left indeterminate.
ReadOutcome DecodeInto(FileInput* input, const DecodeBudget& budget, RowSink& sink,
                       DecodedImage* whole, std::vector<png_bytep>* rows,
                       std::vector<std::uint8_t>* fileRow) {
  png_structp png = png_create_read_struct_2(
      PNG_LIBPNG_VER_STRING, nullptr, JumpToCleanup, IgnoreWarning,
      const_cast<std::uint64_t*>(&budget.maxLibraryBytes), AllocateWithinBudget, Free);
  if (png == nullptr) return ReadOutcome::Refused(ReadError::kOutOfMemory);
  png_infop info = png_create_info_struct(png);
  // What a jump from libpng means: before the header is read, a bad header.
  volatile ReadError refusal = ReadError::kBadHeader;
  volatile bool stopped = false;
  std::uint32_t width = 0, height = 0;
  bool interlaced = false;
  bool plainRgb = false;
  std::uint8_t* bgr = nullptr;
  if (info == nullptr) {
    refusal = ReadError::kOutOfMemory;
    goto cleanup;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    if (input->ranOut) refusal = ReadError::kTruncated;
    goto cleanup;
  }

  png_set_read_fn(png, input, ReadFromFile);
  // The stream's check value was verified as it was inflated.
  if (input->ahead != nullptr) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);
  // The stream checks what follows itself: its own chunks carry no CRCs.
  if (input->ahead != nullptr) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
  refusal = ReadError::kCorrupt;
  if (!IsAcceptableImageSize(png_get_image_width(png, info), png_get_image_height(png, info))) {
    refusal = ReadError::kBadSize;
    goto cleanup;
  }
  if (std::uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info) >
      budget.maxPixels) {
    refusal = ReadError::kOverBudget;
    goto cleanup;
  }
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  whole->width = width;
  whole->height = height;
  whole->format = FormatFor(png_get_color_type(png, info), png_get_valid(png, info, PNG_INFO_tRNS));
  if (!sink.Begin(width, height, whole->format)) {
    stopped = true;
    goto cleanup;
  }
  if (whole->format == D3DFMT_X8R8G8B8) bgr = sink.BgrRows();
  plainRgb = IsPlainRgb8(png, info);
  if (!plainRgb) RequestBgr8(png, info, bgr != nullptr);
  interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * (bgr != nullptr || plainRgb ? 3 : 4)) {
    refusal = ReadError::kUnsupported;
    goto cleanup;
  }
  if (plainRgb && bgr != nullptr) {
    for (std::uint32_t y = 0; y < height; ++y) {
      std::uint8_t* row = bgr + std::size_t{y} * width * 3;
      png_read_row(png, row, nullptr);
      SwapRedAndBlue(row, width);
    }
  } else if (plainRgb) {
    if (!Resized(fileRow, std::size_t{width} * 3)) {
      refusal = ReadError::kOutOfMemory;
      goto cleanup;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
      png_read_row(png, fileRow->data(), nullptr);
      RgbToBgrx(fileRow->data(), width, sink.NextRow());
      sink.RowDone();
    }
  } else if (bgr != nullptr) {
    // The passes of an interlaced image then land in the sink's rows too.
    if (!PointRows(bgr, std::size_t{width} * 3, height, rows)) {
      refusal = ReadError::kOutOfMemory;
      goto cleanup;
    }
    png_read_image(png, rows->data());
  } else {
    if (interlaced) {
      if (!Allocate(whole, rows)) {
        refusal = ReadError::kOutOfMemory;
        goto cleanup;
      }
      png_read_image(png, rows->data());
    }
    for (std::uint32_t y = 0; y < height; ++y) {
      std::uint8_t* row = sink.NextRow();
      if (interlaced) {
        std::copy_n((*rows)[y], std::size_t{width} * 4, row);
      } else {
        png_read_row(png, row, nullptr);
      }
      sink.RowDone();
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return ReadOutcome::Decoded();

cleanup:
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return stopped ? ReadOutcome::Stopped() : ReadOutcome::Refused(refusal);
}

}  // namespace

bool HasPngSignature(FileBytes start) {
  return start.size() >= kPngSignatureBytes && png_sig_cmp(start.data(), 0, kPngSignatureBytes) == 0;
}

ReadOutcome ReadPngRowsWith(ByteSource& bytes, RowSink& sink, PngInflation inflation) {
  std::uint8_t signature[kPngSignatureBytes];
  if (!bytes.Copy(0, sizeof signature, signature) || !HasPngSignature(FileBytes(signature))) {
    return ReadOutcome::Refused(ReadError::kNotThisFormat);
  }
  FileInput input{&bytes};
  std::optional<InflatedPngStream> ahead;
  if (inflation == PngInflation::kAhead) {
    ahead.emplace(bytes);
    if (ahead->Started()) input.ahead = &*ahead;
  }
  DecodedImage whole;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> fileRow;
  return DecodeInto(&input, BudgetForFile(bytes.size()), sink, &whole, &rows, &fileRow);
}

ReadOutcome ReadPngFrom(ByteSource& bytes, RowSink& sink) {
  return ReadPngRowsWith(bytes, sink,
                         InflatedPngStream::WorthIt(bytes) ? PngInflation::kAhead
                                                           : PngInflation::kByLibpng);
}

ReadOutcome ReadPngRows(FileBytes bytes, RowSink& sink) {
  ByteSource source(bytes);
  return ReadPngFrom(source, sink);
}

ReadResult ReadPng(FileBytes bytes) {
  ImageSink sink;
  const ReadOutcome outcome = ReadPngRows(bytes, sink);
  if (sink.outOfMemory()) return ReadError::kOutOfMemory;
  if (outcome.kind != ReadOutcome::Kind::kDecoded) return outcome.error;
  return std::move(sink.image());
}

}  // namespace d3dx9
