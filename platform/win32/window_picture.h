// How a presenting device hands a finished picture to the window system.
#pragma once

#include "win32/picture_view.h"

#include <windows.h>

namespace win32 {

// Shows the picture in the window's client area; a window on a display keeps a
// copy to repaint when exposed. Returns false when the window is unknown or the
// picture is malformed.
bool PresentPicture(HWND window, const PictureView& picture);

}  // namespace win32
