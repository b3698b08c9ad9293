// Where a file records the orientation of its picture: EXIF in a JPEG's APP1 segment,
// a PNG's eXIf chunk or a WebP's EXIF chunk, and a TIFF's own Orientation tag. HEIF,
// AVIF and JPEG XL files carry theirs in the codestream, which their readers apply.
#pragma once

#include "d3dx9/byte_source.h"
#include "d3dx9/decoded_image.h"
#include "d3dx9/orientation.h"

#include <optional>

namespace d3dx9 {

// The orientation `file` records; kNormal when it records none, or the record is
// damaged or holds a value outside 1 to 8.
Orientation RecordedOrientation(FileBytes file);

// The orientation a JPEG records, from the file's first bytes: the first APP1 segment
// holding EXIF among the segments before the first scan. Nullopt when those segments
// go on past `start`.
std::optional<Orientation> RecordedJpegOrientation(FileBytes start);

// The orientation a PNG records in its eXIf chunk, wherever that lies before IEND;
// nullopt when reading the file failed.
std::optional<Orientation> RecordedPngOrientation(ByteSource& file);

// The Orientation tag of the first IFD of a TIFF structure (a TIFF file, or an EXIF
// block with or without its "Exif\0\0" prefix); kNormal when there is none.
Orientation TiffOrientation(FileBytes tiff);

}  // namespace d3dx9
