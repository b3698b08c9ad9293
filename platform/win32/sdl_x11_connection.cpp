/*
 * Finds the file descriptor of the X connection beneath an SDL window, with -1 as the answer in
 * builds without SDL's X11 driver.
 */
#include "win32/sdl_x11_connection.h"

#include <SDL_syswm.h>

namespace win32 {

int X11ConnectionOf(const SdlLibrary& sdl, SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl.GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return ConnectionNumber(info.info.x11.display);
  }
#endif
  (void)sdl;
  (void)window;
  return -1;
}

}  // namespace win32
