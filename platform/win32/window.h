// One window as the window system keeps it: what the program gave at creation,
// and the state the user changes (shown, minimised) plus the last presented picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// X8R8G8B8 pixels, top row first, tightly packed.
struct Picture {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
};

struct Window {
  HWND handle = nullptr;
  WNDPROC procedure = nullptr;
  std::string title;
  DWORD style = 0;
  int clientX = CW_USEDEFAULT;  // screen position of the client area, or the system's choice
  int clientY = CW_USEDEFAULT;
  int clientWidth = 0;
  int clientHeight = 0;
  bool shown = false;
  bool minimised = false;
  bool destroying = false;  // WM_DESTROY is under way; further DestroyWindow calls are no-ops
  Picture picture;

  // The client rectangle as GetClientRect reports it: empty while minimised.
  RECT ClientRect() const {
    if (minimised) return {0, 0, 0, 0};
    return {0, 0, clientWidth, clientHeight};
  }
};

}  // namespace win32
