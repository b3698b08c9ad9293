// TIFF files through libtiff: the first page, in strips or tiles, in any compression
// libtiff decodes; grey (either polarity), palette, RGB and CMYK of 1 to 16 bits per
// sample, contiguous or planar, with associated or unassociated alpha. Other kinds
// libtiff converts itself (YCbCr, LogLuv, old-style JPEG) take its RGBA interface.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

namespace d3dx9 {

// The stored pixels, top row first (the Orientation tag is applied by the loader, not
// here). Samples of N bits show as round(v * 255 / (2^N - 1)); CMYK as
// R = (255 - C)(255 - K) / 255 without colour management; associated alpha is
// un-premultiplied. Grey gives L8, alpha A8R8G8B8, the rest X8R8G8B8. Float and
// signed samples are refused as unsupported.
ReadResult ReadTiff(FileBytes file);

}  // namespace d3dx9
