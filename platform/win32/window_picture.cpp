/*
 * Passes a picture on to the process's window system, turning an allocation failure into false.
 */
#include "win32/window_picture.h"

#include "win32/window_system.h"

#include <new>

namespace win32 {

bool PresentPicture(HWND window, const PictureView& picture) {
  try {
    return WindowSystem::Instance().Present(window, picture);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace win32
