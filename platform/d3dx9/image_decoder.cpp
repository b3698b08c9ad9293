#include "d3dx9/image_decoder.h"

#include "d3dx9/read_bmp.h"
#include "d3dx9/read_dds.h"
#include "d3dx9/read_dib.h"
#include "d3dx9/read_jpeg.h"
#include "d3dx9/read_png.h"
#include "d3dx9/read_ppm.h"
#include "d3dx9/read_tga.h"

#include <new>
#include <utility>

namespace d3dx9 {
namespace {

using WholeReader = std::optional<DecodedImage> (*)(FileBytes);
using StreamingReader = ReadOutcome (*)(FileBytes, RowSink&);

template <WholeReader read>
ReadOutcome SendWhole(FileBytes bytes, RowSink& sink) {
  std::optional<DecodedImage> image = read(bytes);
  return image ? sink.TakeImage(std::move(*image)) : ReadOutcome::kInvalid;
}

}  // namespace

ReadOutcome DecodeImageRows(FileBytes bytes, RowSink& sink) {
  // Formats with a signature first; Targa and the headerless DIB have none and accept
  // only a plausible header, so they come last where they cannot claim another's file.
  constexpr StreamingReader kReaders[] = {SendWhole<ReadBmp>, SendWhole<ReadPpm>,
                                          SendWhole<ReadDds>, ReadJpegRows,
                                          ReadPngRows,        SendWhole<ReadTga>,
                                          SendWhole<ReadDib>};
  for (const StreamingReader reader : kReaders) {
    if (const ReadOutcome outcome = reader(bytes, sink); outcome != ReadOutcome::kInvalid) {
      return outcome;
    }
  }
  return ReadOutcome::kInvalid;
}

std::optional<DecodedImage> DecodeImageFile(FileBytes bytes) {
  ImageSink sink;
  const ReadOutcome outcome = DecodeImageRows(bytes, sink);
  if (sink.out_of_memory()) throw std::bad_alloc();
  if (outcome != ReadOutcome::kDecoded) return std::nullopt;
  return std::move(sink.image());
}

}  // namespace d3dx9
