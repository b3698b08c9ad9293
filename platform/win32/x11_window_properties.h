// What the window manager reads off an SDL window on X11, beyond what SDL 2.26
// sets: the program's icon, the dialog type of a message box, the placement left
// to the window manager, the end of the start-up notification. libX11 is opened at run time,
// as SDL itself opens it; it is already loaded when these are called.
#pragma once

#include "win32/sdl_native_window.h"

#include <memory>
#include <string>

namespace win32 {

class X11WindowProperties {
 public:
  // Null when libX11 or one of its functions is missing.
  static std::unique_ptr<X11WindowProperties> Load();
  ~X11WindowProperties();
  X11WindowProperties(const X11WindowProperties&) = delete;
  X11WindowProperties& operator=(const X11WindowProperties&) = delete;

  // _NET_WM_ICON: the program's icon in each size of its icon theme, set before
  // the window is mapped.
  void ShowProgramIcon(const X11Window& window) const;
  // _NET_WM_WINDOW_TYPE_DIALOG, set before the window is mapped.
  void MarkAsDialog(const X11Window& window) const;
  // Drops the position SDL asks for, so the window manager places the window
  // (and a second one beside the first rather than over it).
  void LetWindowManagerPlace(const X11Window& window) const;
  // Tells the launcher that started the program with this startup id that its
  // window is up (the startup-notification "remove" message).
  void CompleteStartup(const X11Window& window, const std::string& startupId) const;

 private:
  struct Functions;
  explicit X11WindowProperties(void* handle);

  void* handle_;  // from dlopen, closed by the destructor
  std::unique_ptr<Functions> x_;
};

}  // namespace win32
