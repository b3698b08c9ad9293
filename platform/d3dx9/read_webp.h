// WebP files through libwebp: lossy (with or without an alpha chunk) and lossless, in
// the simple or the extended container; of an animation, the first frame on its canvas.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

namespace d3dx9 {

// The image, A8R8G8B8 when the file declares alpha and X8R8G8B8 otherwise; lossy data
// is converted to RGB as dwebp converts it (fancy upsampling).
ReadResult ReadWebp(FileBytes file);

}  // namespace d3dx9
