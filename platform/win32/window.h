// One window as the window system keeps it: what the program gave at creation,
// and the state the user changes (shown, minimised).
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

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

  // The client rectangle as GetClientRect reports it: empty while minimised.
  RECT ClientRect() const {
    if (minimised) return {0, 0, 0, 0};
    return {0, 0, clientWidth, clientHeight};
  }
};

}  // namespace win32
