// Pictures on a Wayland surface through shared-memory buffers: SDL's Wayland
// driver draws only through EGL, which costs a GL context (about 100 MB on a
// software renderer), while a finished picture needs no more than a buffer the
// compositor reads. Buffers live on an event queue of their own, so SDL's event
// handling never sees their release events; at most a few exist at a time.
#pragma once

#include "win32/canvas_frame.h"
#include "win32/wayland_library.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct wl_surface;

namespace win32 {

class WaylandCanvas {
 public:
  // Binds the display's shared memory for the surface; null when it cannot.
  static std::unique_ptr<WaylandCanvas> Create(const WaylandLibrary& wayland,
                                               wl_display* display, wl_surface* surface);
  ~WaylandCanvas();
  WaylandCanvas(const WaylandCanvas&) = delete;
  WaylandCanvas& operator=(const WaylandCanvas&) = delete;

  // A buffer of this size the compositor is not reading, to draw the next frame
  // into; nullopt when none is free and no more can be made.
  std::optional<CanvasFrame> Begin(int width, int height);
  // Shows the frame Begin gave: attaches its buffer, damages it and commits.
  void Commit();

 private:
  struct Buffer {
    const WaylandLibrary* wayland = nullptr;
    wl_proxy* pool = nullptr;
    wl_proxy* buffer = nullptr;
    void* memory = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    bool busy = false;  // attached and not yet released by the compositor
    ~Buffer();
  };

  WaylandCanvas(const WaylandLibrary& wayland, wl_display* display, wl_surface* surface)
      : wayland_(wayland), display_(display), surface_(surface) {}
  bool BindSharedMemory();
  std::unique_ptr<Buffer> MakeBuffer(int width, int height) const;

  const WaylandLibrary& wayland_;
  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;
  wl_proxy* registry_ = nullptr;
  wl_proxy* shm_ = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers_;  // stable addresses: listeners hold them
  Buffer* drawing_ = nullptr;                     // what Begin gave, until Commit
};

}  // namespace win32
