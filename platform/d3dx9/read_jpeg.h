// JPEG files through libjpeg: baseline, progressive and arithmetic-coded 8-bit files in
// greyscale (L8), YCbCr or RGB (X8R8G8B8), CMYK or YCCK (converted to X8R8G8B8).
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/image_rows.h"

#include <optional>

namespace d3dx9 {

class ByteSource;

// Whether `start`, a file's first bytes, begins as every JPEG does, with SOI and a marker.
bool HasJpegSignature(FileBytes start);

// The image decoded with libjpeg's defaults (exact integer IDCT, fancy upsampling), or why
// not: libjpeg refused the data, or the image, its scans or its buffers are beyond the
// file's budget. A file that ends early keeps what libjpeg decoded of it, the rest
// filled as libjpeg fills it.
ReadResult ReadJpeg(FileBytes bytes);

// The same decode, each row handed to `sink` as libjpeg makes it.
ReadOutcome ReadJpegRows(FileBytes bytes, RowSink& sink);

// The same decode of a file that starts with the signature, read a window at a time
// from `bytes`. A read that fails refuses the file.
ReadOutcome ReadJpegFrom(ByteSource& bytes, RowSink& sink);

}  // namespace d3dx9
