// GIF files through giflib: the first frame, interlaced or not, drawn on a canvas of
// the logical screen's size that starts transparent, as browsers show it.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

namespace d3dx9 {

// The first frame at its offset, clipped to the screen. A8R8G8B8 when the frame has a
// transparent index or leaves part of the screen uncovered, else X8R8G8B8. Indices
// past the palette (or with no palette at all) give black. Later frames are not read,
// so damage after the first frame does not refuse the file.
ReadResult ReadGif(FileBytes file);

}  // namespace d3dx9
