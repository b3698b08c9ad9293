#include "d3dx9/read_jpeg.h"

#include "d3dx9/byte_source.h"
#include "d3dx9/decode_budget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <new>
#include <optional>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace d3dx9 {
namespace {

struct ErrorManager {
  jpeg_error_mgr library;  // first, so libjpeg's pointer is also ours
  std::jmp_buf jump;
  bool overBudget = false;  // the budget, not the data, stopped the decode
};

struct ProgressMonitor {
  jpeg_progress_mgr library;  // first, so libjpeg's pointer is also ours
  std::uint64_t maxPixelVisits;
};

[[noreturn]] void JumpToCleanup(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (corrupt data, premature end) are not errors here and print nothing.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Every scan of a progressive file walks the whole image, however few bytes it has:
// hostile files hold thousands of tiny scans, real ones tens.
void LimitScans(j_common_ptr cinfo) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  const auto* monitor = reinterpret_cast<const ProgressMonitor*>(cinfo->progress);
  const std::uint64_t pixels = std::uint64_t{decompress->image_width} * decompress->image_height;
  if (std::uint64_t(decompress->input_scan_number) * pixels > monitor->maxPixelVisits) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->overBudget = true;
    cinfo->err->error_exit(cinfo);
  }
}

// Why libjpeg gave up, from its last message and how far the decode had come.
ReadError ErrorOf(const ErrorManager& errors, bool headerRead) {
  if (errors.overBudget) return ReadError::kOverBudget;
  switch (errors.library.msg_code) {
    case JERR_NO_BACKING_STORE:  // a buffer beyond max_memory_to_use
    case JERR_OUT_OF_MEMORY:
      return ReadError::kOverBudget;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
      return ReadError::kTruncated;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
    case JERR_EMPTY_IMAGE:
      return ReadError::kBadSize;
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_SOF_UNSUPPORTED:
    case JERR_CONVERSION_NOTIMPL:
      return ReadError::kUnsupported;
    default:
      return headerRead ? ReadError::kCorrupt : ReadError::kBadHeader;
  }
}

// libjpeg's CMYK output is Adobe's inverted form (255 = no ink) when the file has an
// Adobe marker, plain ink amounts otherwise. With inverted c and k, R = c * k / 255.
void CmykRowToBgra(std::uint8_t* row, std::uint32_t width, bool inverted) {
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint8_t* pixel = row + std::size_t{x} * 4;
    unsigned c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
    if (!inverted) {
      c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    }
    pixel[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    pixel[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    pixel[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    pixel[3] = 255;
  }
}

// Widens a row of grey samples held at the row's start to BGRA in place, from the end
// so that no sample is overwritten before it is read.
void GreyRowToBgra(std::uint8_t* row, std::uint32_t width) {
  for (std::uint32_t x = width; x-- > 0;) {
    const std::uint8_t grey = row[x];
    std::uint8_t* pixel = row + std::size_t{x} * 4;
    pixel[0] = pixel[1] = pixel[2] = grey;
    pixel[3] = 255;
  }
}

// A source that hands libjpeg the file a window at a time, from memory as from the file:
// on corrupt data libjpeg's Huffman decoding depends on how much its buffer holds, so a
// file is decoded the same only through the same windows. Where the file ends it ends
// the data as libjpeg's memory source does, with an end-of-image marker and a warning;
// a failed read stops the decode.
struct WindowSource {
  jpeg_source_mgr library;  // first, so libjpeg's pointer is also ours
  ByteSource* bytes;
  std::uint64_t next;  // where in the file the next window starts
};

void StartWindows(j_decompress_ptr) {}
void EndWindows(j_decompress_ptr) {}

boolean NextWindow(j_decompress_ptr cinfo) {
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  auto* source = reinterpret_cast<WindowSource*>(cinfo->src);
  const std::optional<FileBytes> window = source->bytes->At(source->next, ByteSource::kWindowBytes);
  if (!window) ERREXIT(cinfo, JERR_FILE_READ);
  if (window->empty()) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->library.next_input_byte = kEndOfImage;
    source->library.bytes_in_buffer = sizeof(kEndOfImage);
  } else {
    source->next += window->size();
    source->library.next_input_byte = window->data();
    source->library.bytes_in_buffer = window->size();
  }
  return TRUE;
}

void SkipWindows(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* source = cinfo->src;
  if (count <= 0) return;
  while (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
    count -= static_cast<long>(source->bytes_in_buffer);
    NextWindow(cinfo);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Every row straight into `bgr`, as many at once as the library makes, so that it
// never stages them in a buffer of its own. False when the data ends the decode.
bool ReadBgrRows(j_decompress_ptr cinfo, std::uint8_t* bgr) {
  constexpr JDIMENSION kMaxRows = 16;
  const std::size_t stride = std::size_t{cinfo->output_width} * 3;
  JSAMPROW rows[kMaxRows];
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION first = cinfo->output_scanline;
    const JDIMENSION count = std::min(kMaxRows, cinfo->output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = bgr + (first + i) * stride;
    if (jpeg_read_scanlines(cinfo, rows, count) == 0) return false;
  }
  return true;
}

// A photograph's usual layout, which a sink may keep as it is: luma sampled 2 x 2, both
// chroma components once, and chroma wide enough for libjpeg to upsample it the fancy way.
bool IsYcc420(const jpeg_decompress_struct& cinfo) {
  if (cinfo.jpeg_color_space != JCS_YCbCr || cinfo.num_components != 3) return false;
  const jpeg_component_info* c = cinfo.comp_info;
  return c[0].h_samp_factor == 2 && c[0].v_samp_factor == 2 && c[1].h_samp_factor == 1 &&
         c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1 &&
         c[1].downsampled_width > 2;
}

// The planes as jpeg_read_raw_data writes them: whole blocks across, whole rows of
// 16 luma rows down.
Ycc420Layout LayoutOf(const jpeg_decompress_struct& cinfo) {
  const jpeg_component_info* c = cinfo.comp_info;
  return {c[0].width_in_blocks * DCTSIZE, (cinfo.image_height + 15) / 16 * 16,
          c[1].width_in_blocks * DCTSIZE, c[1].downsampled_width, c[1].downsampled_height};
}

// Every row of 16 luma rows' samples straight into the planes. False when the data
// ends the decode.
bool ReadYcc420Planes(j_decompress_ptr cinfo, const Ycc420Planes& planes, const Ycc420Layout& layout) {
  constexpr JDIMENSION kLumaRows = 16;
  JSAMPROW luma[kLumaRows], blue[kLumaRows / 2], red[kLumaRows / 2];
  JSAMPARRAY components[3] = {luma, blue, red};
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION first = cinfo->output_scanline;
    for (JDIMENSION i = 0; i < kLumaRows; ++i) {
      luma[i] = planes.luma + std::size_t{first + i} * layout.lumaStride;
    }
    for (JDIMENSION i = 0; i < kLumaRows / 2; ++i) {
      blue[i] = planes.blue + std::size_t{first / 2 + i} * layout.chromaStride;
      red[i] = planes.red + std::size_t{first / 2 + i} * layout.chromaStride;
    }
    if (jpeg_read_raw_data(cinfo, components, kLumaRows) == 0) return false;
  }
  return true;
}

// Decodes into `sink` what libjpeg reads from `source`. Between setjmp and a jump only
// libjpeg's own structures, the source and the sink (reached through pointers and
// references) change, so nothing here is left indeterminate.
ReadOutcome DecodeInto(jpeg_source_mgr* source, const DecodeBudget& budget, RowSink& sink) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  ProgressMonitor progress{{}, budget.maxPixelVisits};
  volatile ReadError refusal = ReadError::kCorrupt;
  volatile bool headerRead = false;
  volatile bool stopped = false;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  std::uint8_t* volatile bgr = nullptr;
  std::optional<Ycc420Planes> planes;
  Ycc420Layout layout{};

  cinfo.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = JumpToCleanup;
  errors.library.emit_message = IgnoreMessage;
  errors.library.output_message = IgnoreOutput;
  progress.library.progress_monitor = LimitScans;
  if (setjmp(errors.jump) != 0) {
    refusal = ErrorOf(errors, headerRead);
    goto cleanup;
  }

  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.library;
  // Buffers for progressive and multi-scan files (their coefficients) come out of this.
  cinfo.mem->max_memory_to_use = static_cast<long>(budget.maxLibraryBytes);
  cinfo.src = source;
  jpeg_read_header(&cinfo, TRUE);
  headerRead = true;
  if (!IsAcceptableImageSize(cinfo.image_width, cinfo.image_height)) {
    refusal = ReadError::kBadSize;
    goto cleanup;
  }
  if (std::uint64_t{cinfo.image_width} * cinfo.image_height > budget.maxPixels) {
    refusal = ReadError::kOverBudget;
    goto cleanup;
  }

  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      format = D3DFMT_L8;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_EXT_BGRA;
      format = D3DFMT_X8R8G8B8;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      format = D3DFMT_X8R8G8B8;
      break;
    default:
      refusal = ReadError::kUnsupported;
      goto cleanup;
  }

  if (!sink.Begin(cinfo.image_width, cinfo.image_height, format)) {
    stopped = true;
    goto cleanup;
  }
  if (cinfo.out_color_space == JCS_EXT_BGRA) {
    if (IsYcc420(cinfo)) {
      layout = LayoutOf(cinfo);
      planes = sink.KeepYcc420(layout);
    }
    if (planes) {
      cinfo.raw_data_out = TRUE;
    } else {
      bgr = sink.BgrRows();
    }
  }
  if (bgr != nullptr) cinfo.out_color_space = JCS_EXT_BGR;
  // At scale 1 the output has the image's own size, which Begin was given.
  jpeg_start_decompress(&cinfo);
  if (planes) {
    if (!ReadYcc420Planes(&cinfo, *planes, layout)) goto cleanup;
  } else if (bgr != nullptr) {
    if (!ReadBgrRows(&cinfo, bgr)) goto cleanup;
  } else {
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = sink.NextRow();
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) goto cleanup;
      if (cinfo.out_color_space == JCS_GRAYSCALE) {
        GreyRowToBgra(row, cinfo.output_width);
      } else if (cinfo.out_color_space == JCS_CMYK) {
        CmykRowToBgra(row, cinfo.output_width, cinfo.saw_Adobe_marker);
      }
      sink.RowDone();
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return ReadOutcome::Decoded();

cleanup:
  jpeg_destroy_decompress(&cinfo);
  return stopped ? ReadOutcome::Stopped() : ReadOutcome::Refused(refusal);
}

}  // namespace

bool HasJpegSignature(FileBytes start) {
  return start.size() >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

ReadOutcome ReadJpegRows(FileBytes bytes, RowSink& sink) {
  // Checking the signature first keeps libjpeg away from other formats.
  if (!HasJpegSignature(bytes)) return ReadOutcome::Refused(ReadError::kNotThisFormat);
  ByteSource source(bytes);
  return ReadJpegFrom(source, sink);
}

ReadOutcome ReadJpegFrom(ByteSource& bytes, RowSink& sink) {
  WindowSource source{{}, &bytes, 0};
  source.library.init_source = StartWindows;
  source.library.fill_input_buffer = NextWindow;
  source.library.skip_input_data = SkipWindows;
  source.library.resync_to_restart = jpeg_resync_to_restart;
  source.library.term_source = EndWindows;
  return DecodeInto(&source.library, BudgetForFile(bytes.size()), sink);
}

ReadResult ReadJpeg(FileBytes bytes) {
  ImageSink sink;
  const ReadOutcome outcome = ReadJpegRows(bytes, sink);
  if (sink.outOfMemory()) return ReadError::kOutOfMemory;
  if (outcome.kind != ReadOutcome::Kind::kDecoded) return outcome.error;
  return std::move(sink.image());
}

}  // namespace d3dx9
