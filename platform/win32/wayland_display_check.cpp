/*
 * Probes the display over a short-lived connection and names the first thing it lacks. The
 * registry listener marks entries in a table of needs during one roundtrip, and the table is then
 * read in order, so the order of its rows decides which lack is reported.
 */
#include "win32/wayland_display_check.h"

#include <wayland-client-protocol.h>

#include <array>
#include <cstring>

namespace win32 {
namespace {

struct Need {
  const char* interface;
  // The phrase returned when the interface is never announced.
  const char* lack;
  bool offered = false;
};

// data is the needs array of WaylandDisplayShortcoming; the array type in the cast has to match
// it, length included.
void OnGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  for (Need& need : *static_cast<std::array<Need, 4>*>(data)) {
    if (std::strcmp(need.interface, interface) == 0) need.offered = true;
  }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

}  // namespace

std::optional<std::string> WaylandDisplayShortcoming(const WaylandLibrary& wayland) {
  // A null name makes libwayland take the display from the environment.
  wl_display* display = wayland.DisplayConnect(nullptr);
  if (display == nullptr) return "the display cannot be reached";
  std::array<Need, 4> needs{{{"wl_seat", "the compositor offers no seat"},
                             {"wl_compositor", "the compositor offers no surfaces"},
                             {"wl_shm", "the compositor offers no shared memory"},
                             {"xdg_wm_base", "the compositor offers no desktop shell"}}};
  static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
  std::optional<std::string> shortcoming;
  // A null queue leaves the registry on the default queue, the one Roundtrip dispatches.
  wl_proxy* registry = wayland.GetRegistry(display, nullptr);
  if (registry == nullptr || wayland.AddListener(registry, reinterpret_cast<void (**)(void)>(
                                 const_cast<wl_registry_listener*>(&listener)), &needs) != 0 ||
      wayland.Roundtrip(display) < 0) {
    shortcoming = "the display does not answer";
  } else {
    for (const Need& need : needs) {
      if (!need.offered) {
        shortcoming = need.lack;
        break;
      }
    }
  }
  // The proxy belongs to the connection, so it is freed before the disconnect.
  if (registry != nullptr) wayland.DestroyProxy(registry);
  wayland.DisplayDisconnect(display);
  return shortcoming;
}

}  // namespace win32
