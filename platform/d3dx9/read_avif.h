// AVIF files through libavif (with the AV1 decoder Debian builds it with): 8 to 12
// bits, every chroma layout, alpha, grids; of an image sequence, the first frame.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

namespace d3dx9 {

// The image as it displays: cropped to its clean aperture, then turned and mirrored as
// its irot and imir properties say. Converted to 8-bit RGB as avifdec converts it;
// premultiplied alpha is un-premultiplied. Alpha gives A8R8G8B8, monochrome L8, the
// rest X8R8G8B8.
ReadResult ReadAvif(FileBytes file);

}  // namespace d3dx9
