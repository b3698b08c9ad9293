// JPEG XL files through libjxl: bare codestreams and containers, lossless and lossy,
// with alpha, recompressed JPEGs (decoded to pixels); of an animation, the first frame.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

namespace d3dx9 {

// The image as it displays (libjxl applies the codestream's orientation), in 8-bit
// sRGB where libjxl can convert to it (images stored in its XYB space), else in the
// file's own space; alpha un-premultiplied. Alpha gives A8R8G8B8, grey L8, the rest
// X8R8G8B8.
ReadResult ReadJxl(FileBytes file);

}  // namespace d3dx9
