// HEIF files through libheif: the primary image (not its thumbnails) of HEVC-coded
// HEIC files, 8 or 10 bits, with its alpha image.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

namespace d3dx9 {

// The image as libheif shows it (cropped, turned and mirrored as the file says), in
// 8-bit RGB; A8R8G8B8 with an alpha image, else X8R8G8B8. Files whose images are coded
// in something libheif does not decode (AVC, JPEG, uncompressed) are refused as
// unsupported.
ReadResult ReadHeif(FileBytes file);

}  // namespace d3dx9
