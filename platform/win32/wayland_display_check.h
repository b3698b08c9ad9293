// Whether the Wayland display the environment names can hold the window. SDL
// 2.26's Wayland start-up dereferences the seat without checking that there is
// one, so a compositor without a seat (a headless one) would crash it: the
// display is asked first, on a connection of its own.
#pragma once

#include "win32/wayland_library.h"

#include <optional>
#include <string>

namespace win32 {

// What the display lacks (it cannot be reached, or offers no seat, compositor,
// shared memory or desktop shell), in words; nullopt when it has all of them.
std::optional<std::string> WaylandDisplayShortcoming(const WaylandLibrary& wayland);

}  // namespace win32
