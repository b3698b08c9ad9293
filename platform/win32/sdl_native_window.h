// The display connection and native window under an SDL window, kept apart
// because SDL's system header pulls in the X11 headers, whose names (Expose,
// None, Bool ...) clash with ordinary code.
#pragma once

#include "win32/sdl_library.h"

struct wl_display;
struct wl_surface;

namespace win32 {

// The socket of the X display the window is on, -1 when SDL is not on X11.
int X11ConnectionOf(const SdlLibrary& sdl, SDL_Window* window);

// The X display and window under an SDL window on X11 (display null otherwise).
struct X11Window {
  void* display = nullptr;  // Display*
  unsigned long window = 0;
};
X11Window X11WindowOf(const SdlLibrary& sdl, SDL_Window* window);

// The Wayland display and surface under an SDL window on Wayland (both null otherwise).
struct WaylandSurface {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
};
WaylandSurface WaylandSurfaceOf(const SdlLibrary& sdl, SDL_Window* window);

}  // namespace win32
