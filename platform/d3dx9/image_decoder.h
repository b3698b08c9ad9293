// Picks the reader for a file's bytes.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/image_file.h"
#include "d3dx9/image_rows.h"
#include "d3dx9/read_error.h"

#include <optional>
#include <string>

namespace d3dx9 {

// Which reader refused a file, and why.
struct Refusal {
  const char* format;  // "BMP", "JPEG", ...; null when no reader knew the file
  ReadError error;
};

// The first reader that accepts `bytes`, tried in the order BMP, PPM, DDS, JPEG, PNG,
// Targa, headerless DIB; when none does, the refusal of the first reader that knew the
// file as its own, in `refusal` when it is given.
std::optional<DecodedImage> DecodeImageFile(FileBytes bytes, Refusal* refusal = nullptr);

// The same choice of reader, the image's rows sent to `sink`: as they are decoded for
// JPEG and PNG, from the whole image for the others. A reader that fails after sending
// rows passes the file on to the next reader, which starts the sink again. When the
// outcome is kRefused, `refusal` says by whom and why.
ReadOutcome DecodeImageRows(FileBytes bytes, RowSink& sink, Refusal* refusal);

// A JPEG or PNG file's rows sent to `sink` as it is read a window at a time, so that
// the file is never whole in memory; the same rows as DecodeImageRows sends for the
// file's bytes. Nullopt when the file is to be read whole and given to DecodeImageRows:
// it is of another kind, its orientation cannot be known before its rows come (a JPEG
// records it too far in), reading it failed, or its reader refused it (and another
// reader may take it).
std::optional<ReadOutcome> StreamImageFile(const ImageFile& file, RowSink& sink);

// "JPEG: the pixel data is corrupt", or "not an image of a known kind".
std::string DescribeRefusal(const Refusal& refusal);

}  // namespace d3dx9
