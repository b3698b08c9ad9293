#include "d3dx9/image_decoder.h"

#include "d3dx9/byte_source.h"
#include "d3dx9/orientation.h"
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

using WholeReader = ReadResult (*)(FileBytes);
using StreamingReader = ReadOutcome (*)(FileBytes, RowSink&);

template <WholeReader read>
ReadOutcome SendWhole(FileBytes bytes, RowSink& sink) {
  ReadResult image = read(bytes);
  if (!image) return ReadOutcome::Refused(image.error());
  return sink.TakeImage(std::move(*image));
}

struct Reader {
  const char* format;
  StreamingReader read;
};

ReadOutcome ChooseReader(FileBytes bytes, RowSink& sink, Refusal* refusal) {
  // Formats with a signature first; Targa and the headerless DIB have none and accept
  // only a plausible header, so they come last where they cannot claim another's file.
  // The newer formats come after them, so that no file the seven take changes reader.
  constexpr Reader kReaders[] = {
      {"BMP", SendWhole<ReadBmp>},   {"PPM", SendWhole<ReadPpm>},   {"DDS", SendWhole<ReadDds>},
      {"JPEG", ReadJpegRows},        {"PNG", ReadPngRows},          {"Targa", SendWhole<ReadTga>},
      {"DIB", SendWhole<ReadDib>},   {"WebP", SendWhole<ReadWebp>}, {"TIFF", SendWhole<ReadTiff>},
      {"GIF", SendWhole<ReadGif>},   {"AVIF", SendWhole<ReadAvif>}, {"HEIF", SendWhole<ReadHeif>},
      {"JPEG XL", SendWhole<ReadJxl>}};
  Refusal first{nullptr, ReadError::kNotThisFormat};
  for (const Reader& reader : kReaders) {
    const ReadOutcome outcome = reader.read(bytes, sink);
    if (outcome.kind != ReadOutcome::Kind::kRefused) return outcome;
    if (first.format == nullptr && outcome.error != ReadError::kNotThisFormat) {
      first = Refusal{reader.format, outcome.error};
    }
  }
  *refusal = first;
  return ReadOutcome::Refused(first.error);
}

// Unlike the kit's loader, which shows the stored pixels as they are, a file's recorded
// orientation is applied, as every viewer applies it; such a file is decoded whole and
// turned. A file that records none decodes as the kit decodes it.
template <class Decode>
ReadOutcome DecodeOriented(Orientation orientation, const Decode& decode, RowSink& sink,
                           Refusal* refusal) {
  if (orientation == Orientation::kNormal) return decode(sink);
  ImageSink whole;
  const ReadOutcome outcome = decode(whole);
  if (whole.outOfMemory()) {
    *refusal = Refusal{nullptr, ReadError::kOutOfMemory};
    return ReadOutcome::Refused(ReadError::kOutOfMemory);
  }
  if (outcome.kind != ReadOutcome::Kind::kDecoded) return outcome;
  return sink.TakeImage(Reorient(std::move(whole.image()), orientation));
}

// The windows in which a PNG's chunks are walked for its orientation: one page, since a
// walk reads little more than chunks' headers.
constexpr std::size_t kChunkWalkBytes = 4096;

// The outcome of a streamed decode, unless the reader refused the file.
template <class Decode>
std::optional<ReadOutcome> Streamed(Orientation orientation, const Decode& decode, RowSink& sink) {
  Refusal refusal{nullptr, ReadError::kNotThisFormat};
  const ReadOutcome outcome = DecodeOriented(orientation, decode, sink, &refusal);
  if (outcome.kind == ReadOutcome::Kind::kRefused) return std::nullopt;
  return outcome;
}

std::optional<ReadOutcome> StreamJpeg(ByteSource& bytes, RowSink& sink) {
  const std::optional<FileBytes> first = bytes.At(0, ByteSource::kWindowBytes);
  if (!first) return std::nullopt;
  std::optional<Orientation> orientation = RecordedJpegOrientation(*first);
  if (!orientation && first->size() == bytes.size()) orientation = Orientation::kNormal;
  if (!orientation) return std::nullopt;
  return Streamed(*orientation, [&bytes](RowSink& to) { return ReadJpegFrom(bytes, to); }, sink);
}

std::optional<ReadOutcome> StreamPng(ByteSource& walk, ByteSource& bytes, RowSink& sink) {
  const std::optional<Orientation> orientation = RecordedPngOrientation(walk);
  if (!orientation) return std::nullopt;
  return Streamed(*orientation, [&bytes](RowSink& to) { return ReadPngFrom(bytes, to); }, sink);
}

}  // namespace

ReadOutcome DecodeImageRows(FileBytes bytes, RowSink& sink, Refusal* refusal) {
  const auto choose = [bytes, refusal](RowSink& to) { return ChooseReader(bytes, to, refusal); };
  return DecodeOriented(RecordedOrientation(bytes), choose, sink, refusal);
}

std::optional<ReadOutcome> StreamImageFile(const ImageFile& file, RowSink& sink) {
  std::uint8_t signature[kPngSignatureBytes];
  const std::optional<std::size_t> read = file.ReadAt(0, signature, sizeof signature);
  if (!read) return std::nullopt;
  const FileBytes start(signature, *read);
  const bool jpeg = HasJpegSignature(start), png = HasPngSignature(start);
  if (!jpeg && !png) return std::nullopt;
  std::optional<ByteSource> bytes, walk;
  try {
    bytes.emplace(file);
    if (png) walk.emplace(file, kChunkWalkBytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return jpeg ? StreamJpeg(*bytes, sink) : StreamPng(*walk, *bytes, sink);
}

std::optional<DecodedImage> DecodeImageFile(FileBytes bytes, Refusal* refusal) {
  ImageSink sink;
  Refusal why{nullptr, ReadError::kNotThisFormat};
  const ReadOutcome outcome = DecodeImageRows(bytes, sink, &why);
  if (sink.outOfMemory()) why = Refusal{nullptr, ReadError::kOutOfMemory};
  if (refusal != nullptr) *refusal = why;
  if (outcome.kind != ReadOutcome::Kind::kDecoded) return std::nullopt;
  return std::move(sink.image());
}

std::string DescribeRefusal(const Refusal& refusal) {
  if (refusal.format == nullptr) return ReadErrorText(refusal.error);
  return std::string(refusal.format) + ": " + ReadErrorText(refusal.error);
}

}  // namespace d3dx9
