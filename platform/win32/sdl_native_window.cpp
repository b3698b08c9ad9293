/*
 * Asks SDL for the native handles beneath a window and passes them on as plain structs, empty when
 * the window is on a different display system.
 */
#include "win32/sdl_native_window.h"

#include <SDL_syswm.h>

namespace win32 {
namespace {

bool InfoOf(const SdlLibrary& sdl, SDL_Window* window, SDL_SysWMinfo& info) {
  // SDL reads the version to learn the caller's struct layout, so it must be set before the call.
  SDL_VERSION(&info.version);
  return sdl.GetWindowWMInfo(window, &info) == SDL_TRUE;
}

}  // namespace

int X11ConnectionOf(const SdlLibrary& sdl, SDL_Window* window) {
  const X11Window x11 = X11WindowOf(sdl, window);
  return x11.display ? ConnectionNumber(static_cast<Display*>(x11.display)) : -1;
}

X11Window X11WindowOf(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  // The handles share a union, so the subsystem is checked before the X11 member is read.
  if (!InfoOf(sdl, window, info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

WaylandSurface WaylandSurfaceOf(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!InfoOf(sdl, window, info) || info.subsystem != SDL_SYSWM_WAYLAND) return {};
  return {info.info.wl.display, info.info.wl.surface};
}

}  // namespace win32
