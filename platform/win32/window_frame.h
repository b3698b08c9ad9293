// The non-client frame the window system draws round a client area: a fixed
// border, a caption bar and a menu bar, in whole pixels.
#pragma once

#include <windows.h>

namespace win32 {

// How far the outer rectangle reaches past the client rectangle on each side.
struct FrameInsets {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;

  LONG Width() const { return left + right; }
  LONG Height() const { return top + bottom; }
};

// The frame for a window of this style, with or without a menu bar.
FrameInsets FrameFor(DWORD style, bool hasMenu);

}  // namespace win32
