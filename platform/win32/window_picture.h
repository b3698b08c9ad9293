// How a presenting device hands a finished picture to the window system.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32 {

// A picture of X8R8G8B8 pixels (32-bit words 0xXXRRGGBB), top row first.
struct PictureView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
};

// Shows the picture in the window's client area; a window on a display keeps a
// copy to repaint when exposed. Returns false when the window is unknown or the
// picture is malformed.
bool PresentPicture(HWND window, const PictureView& picture);

}  // namespace win32
