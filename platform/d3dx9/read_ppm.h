// The PPM reader: "P6" (binary) and "P3" (ASCII) colour images with any maxval from 1 to
// 65535 (two big-endian bytes per binary sample above 255), samples scaled to 8 bits by
// round(v * 255 / maxval). Header fields may be separated by any whitespace and '#'
// comments (running to the end of the line, whatever bytes they hold). Refused: the grey
// and bitmap kinds (P1, P2, P4, P5), a sample above maxval, a short raster. Format X8R8G8B8.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <optional>

namespace d3dx9 {

// Decodes a P3 or P6 file; nullopt when the bytes are not one or are refused.
ReadResult ReadPpm(FileBytes file);

}  // namespace d3dx9
