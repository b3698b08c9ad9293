#include "d3dx9/image_decoder.h"

#include "d3dx9/read_avif.h"
#include "d3dx9/read_bmp.h"
#include "d3dx9/read_dds.h"
#include "d3dx9/read_dib.h"
#include "d3dx9/read_gif.h"
#include "d3dx9/read_heif.h"
#include "d3dx9/read_jpeg.h"
#include "d3dx9/read_jxl.h"
#include "d3dx9/read_png.h"
#include "d3dx9/read_ppm.h"
#include "d3dx9/read_tga.h"
#include "d3dx9/read_tiff.h"
#include "d3dx9/read_webp.h"
#include "d3dx9/recorded_orientation.h"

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

template <ReadResult (*read)(FileBytes)>
ReadOutcome SendResult(FileBytes bytes, RowSink& sink) {
  ReadResult image = read(bytes);
  return image ? sink.TakeImage(std::move(*image)) : ReadOutcome::kInvalid;
}

ReadOutcome ChooseReader(FileBytes bytes, RowSink& sink) {
  // Formats with a signature first; Targa and the headerless DIB have none and accept
  // only a plausible header, so they come last where they cannot claim another's file.
  // The newer formats come after them, so that no file the seven take changes reader.
  constexpr StreamingReader kReaders[] = {SendWhole<ReadBmp>, SendWhole<ReadPpm>,
                                          SendWhole<ReadDds>, ReadJpegRows,
                                          ReadPngRows,        SendWhole<ReadTga>,
                                          SendWhole<ReadDib>, SendResult<ReadWebp>,
                                          SendResult<ReadTiff>, SendResult<ReadGif>,
                                          SendResult<ReadAvif>, SendResult<ReadHeif>,
                                          SendResult<ReadJxl>};
  for (const StreamingReader reader : kReaders) {
    if (const ReadOutcome outcome = reader(bytes, sink); outcome != ReadOutcome::kInvalid) {
      return outcome;
    }
  }
  return ReadOutcome::kInvalid;
}

}  // namespace

ReadOutcome DecodeImageRows(FileBytes bytes, RowSink& sink) {
  // Unlike the kit's loader, which shows the stored pixels as they are, a file's
  // recorded orientation is applied, as every viewer applies it; such a file is
  // decoded whole and turned. A file that records none decodes as the kit decodes it.
  const Orientation orientation = RecordedOrientation(bytes);
  if (orientation == Orientation::kNormal) return ChooseReader(bytes, sink);
  ImageSink whole;
  const ReadOutcome outcome = ChooseReader(bytes, whole);
  if (whole.out_of_memory()) throw std::bad_alloc();
  if (outcome != ReadOutcome::kDecoded) return outcome;
  return sink.TakeImage(Reorient(std::move(whole.image()), orientation));
}

std::optional<DecodedImage> DecodeImageFile(FileBytes bytes) {
  ImageSink sink;
  const ReadOutcome outcome = DecodeImageRows(bytes, sink);
  if (sink.out_of_memory()) throw std::bad_alloc();
  if (outcome != ReadOutcome::kDecoded) return std::nullopt;
  return std::move(sink.image());
}

}  // namespace d3dx9
