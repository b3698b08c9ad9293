// The X display connection under an SDL window, kept apart because the X11
// headers define names (Expose, None, Bool ...) that clash with ordinary code.
#pragma once

#include "win32/sdl_library.h"

namespace win32 {

// The socket of the X display the window is on, -1 when SDL is not on X11.
int X11ConnectionOf(const SdlLibrary& sdl, SDL_Window* window);

}  // namespace win32
