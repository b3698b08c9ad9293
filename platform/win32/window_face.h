// What stands between the window system and the user: a real SDL window when a
// display is there, a headless stand-in when not. The window system keeps every
// rule about messages; a face only opens native windows, shows pictures and
// message boxes, and reports what the user did.
#pragma once

#include "win32/picture_view.h"
#include "win32/window.h"

#include <windows.h>

#include <optional>
#include <string>

namespace win32 {

// One thing the user did to a window, as the face saw it.
struct UserEvent {
  // Repaint: the window's picture must be drawn again; it sends no message.
  enum class Kind { Minimise, Restore, KeyDown, CloseRequest, Repaint };
  Kind kind;
  HWND window = nullptr;
  unsigned virtualKey = 0;  // KeyDown: the virtual-key code
  char typed = 0;           // KeyDown: the character the key types, 0 for none
  bool repeat = false;      // KeyDown: auto-repeat of a held key
};

class WindowFace {
 public:
  virtual ~WindowFace() = default;

  // Opens the native window, hidden, with this client size; false when it cannot.
  virtual bool Open(const Window& window) = 0;
  // Makes an opened window visible.
  virtual void Show(const Window& window) = 0;
  // Closes the native window; the face forgets it.
  virtual void Close(HWND window) = 0;
  // Shows a presented picture in the window's client area; a face that can be
  // asked to repaint keeps a copy.
  virtual void Present(const Window& window, const PictureView& picture) = 0;
  // Draws the last presented picture again, when the window was exposed.
  virtual void Paint(const Window& window) = 0;
  // Blocks until the user acts on one of the face's windows (or one needs a
  // repaint); nullopt when nothing can ever arrive again.
  virtual std::optional<UserEvent> WaitForUserEvent() = 0;
  // Shows a message box with only an OK button and waits until it is confirmed.
  virtual void ShowMessageBox(HWND owner, const std::string& captionUtf8,
                              const std::string& textUtf8) = 0;
};

}  // namespace win32
