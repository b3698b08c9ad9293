/*
 * Puts finished pictures on a Wayland surface by cycling through shared-memory buffers. Create
 * sets up a private event queue and binds wl_shm on it. Each frame is then a Begin, which finds or
 * makes an idle buffer, the caller's drawing into it, and a Commit, which hands it to the
 * compositor. A buffer's busy flag is set by Commit and cleared by its release listener, which
 * runs when Begin dispatches the queue.
 */
#include "win32/wayland_canvas.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-protocol.h>

#include <algorithm>
#include <cstring>

namespace win32 {
namespace {

// Two buffers let one be drawn while the compositor reads the other; a third
// covers a compositor that is slow to release.
constexpr std::size_t kMostBuffers = 3;

void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
              std::uint32_t) {
  // data points at the shmName of BindSharedMemory, which stays 0 when no wl_shm is announced.
  if (std::strcmp(interface, "wl_shm") == 0) *static_cast<std::uint32_t*>(data) = name;
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

// libwayland takes a listener as a plain array of function pointers and keeps the address instead
// of copying it, so the listener must outlive the proxy; the callers here pass statics.
template <class Listener>
int Listen(const WaylandLibrary& wayland, wl_proxy* proxy, const Listener& listener, void* data) {
  return wayland.AddListener(
      proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

}  // namespace

WaylandCanvas::Buffer::~Buffer() {
  // The null checks let MakeBuffer drop a half-built Buffer at whatever step it fails.
  if (buffer != nullptr) wayland->Destroy(buffer, WL_BUFFER_DESTROY);
  if (pool != nullptr) wayland->Destroy(pool, WL_SHM_POOL_DESTROY);
  if (memory != nullptr) munmap(memory, bytes);
}

std::unique_ptr<WaylandCanvas> WaylandCanvas::Create(const WaylandLibrary& wayland,
                                                     wl_display* display, wl_surface* surface) {
  std::unique_ptr<WaylandCanvas> canvas(new WaylandCanvas(wayland, display, surface));
  // On failure the unique_ptr runs the destructor, which releases whatever had been set up so far.
  if (!canvas->BindSharedMemory()) return nullptr;
  return canvas;
}

bool WaylandCanvas::BindSharedMemory() {
  queue_ = wayland_.CreateQueue(display_);
  if (queue_ == nullptr) return false;
  // Objects inherit the queue of the proxy that creates them, so shm_, the pools and the buffers
  // all follow the registry onto queue_.
  registry_ = wayland_.GetRegistry(display_, queue_);
  if (registry_ == nullptr) return false;
  static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
  std::uint32_t shmName = 0;
  // The roundtrip returns once the compositor has answered the registry request, so shmName is
  // settled when it is tested.
  if (Listen(wayland_, registry_, listener, &shmName) != 0 ||
      wayland_.RoundtripQueue(display_, queue_) < 0 || shmName == 0) {
    return false;
  }
  shm_ = wayland_.Bind(registry_, shmName, wayland_.shmInterface, 1);
  return shm_ != nullptr;
}

WaylandCanvas::~WaylandCanvas() {
  // Buffers send their destroy requests through proxies attached to queue_, so they go before it;
  // the flush below pushes those requests out.
  buffers_.clear();
  if (shm_ != nullptr) wayland_.DestroyProxy(shm_);
  if (registry_ != nullptr) wayland_.DestroyProxy(registry_);
  if (queue_ != nullptr) {
    wayland_.Flush(display_);
    wayland_.DestroyQueue(queue_);
  }
}

std::unique_ptr<WaylandCanvas::Buffer> WaylandCanvas::MakeBuffer(int width, int height) const {
  auto made = std::make_unique<Buffer>();
  made->wayland = &wayland_;
  made->width = width;
  made->height = height;
  const int pitch = width * 4;
  // Four bytes a pixel: 256 by 256 gives a pitch of 1024 and 262144 bytes.
  made->bytes = static_cast<std::size_t>(pitch) * height;
  const int fd = memfd_create("kalvetta-canvas", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* memory = MAP_FAILED;
  // A new memfd is empty; without this sizing, touching the mapping would raise SIGBUS.
  if (ftruncate(fd, static_cast<off_t>(made->bytes)) == 0) {
    memory = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (memory != MAP_FAILED) {
    made->memory = memory;
    // The request carries a duplicate of the descriptor; ours closes below.
    made->pool = wayland_.MarshalFlags(shm_, WL_SHM_CREATE_POOL, wayland_.shmPoolInterface,
                                       wayland_.ProxyVersion(shm_), 0, nullptr, fd,
                                       static_cast<std::int32_t>(made->bytes));
  }
  // The mapping stays valid without the descriptor, and closing here serves the failed paths too.
  close(fd);
  if (made->pool == nullptr) return nullptr;
  // Each pool holds a single buffer, hence offset 0.
  made->buffer = wayland_.MarshalFlags(made->pool, WL_SHM_POOL_CREATE_BUFFER,
                                       wayland_.bufferInterface,
                                       wayland_.ProxyVersion(made->pool), 0, nullptr, 0, width,
                                       height, pitch, WL_SHM_FORMAT_XRGB8888);
  if (made->buffer == nullptr) return nullptr;
  static const wl_buffer_listener listener{
      [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};
  if (Listen(wayland_, made->buffer, listener, made.get()) != 0) return nullptr;
  return made;
}

std::optional<CanvasFrame> WaylandCanvas::Begin(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // This has to come before the sweep and the search, since both read the busy flags it clears.
  wayland_.DispatchQueuePending(display_, queue_);  // takes in the releases SDL has read
  // After a resize, idle buffers of the old size go at once. Busy ones are still being read, so
  // they stay, and count towards the limit, until a later Begin finds them released.
  std::erase_if(buffers_, [&](const auto& b) {
    return !b->busy && (b->width != width || b->height != height);
  });
  // The sweep left no idle buffer of another size, so being idle is enough here.
  auto free = std::find_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return !b->busy; });
  if (free == buffers_.end()) {
    if (buffers_.size() >= kMostBuffers) return std::nullopt;
    std::unique_ptr<Buffer> made = MakeBuffer(width, height);
    if (!made) return std::nullopt;
    buffers_.push_back(std::move(made));
    // push_back may have moved the vector's storage, which invalidates the earlier iterator.
    free = buffers_.end() - 1;
  }
  drawing_ = free->get();
  return CanvasFrame{static_cast<std::uint32_t*>(drawing_->memory), width, height, width * 4};
}

void WaylandCanvas::Commit() {
  // Without a frame from Begin there is nothing to show, so a second Commit in a row does nothing.
  if (drawing_ == nullptr) return;
  auto* surface = reinterpret_cast<wl_proxy*>(surface_);
  const std::uint32_t version = wayland_.ProxyVersion(surface);
  // Attach and damage only gather pending state; the commit request applies both together, so it
  // comes last.
  wayland_.MarshalFlags(surface, WL_SURFACE_ATTACH, nullptr, version, 0, drawing_->buffer, 0, 0);
  wayland_.MarshalFlags(surface, WL_SURFACE_DAMAGE, nullptr, version, 0, 0, 0, drawing_->width,
                        drawing_->height);
  wayland_.MarshalFlags(surface, WL_SURFACE_COMMIT, nullptr, version, 0);
  wayland_.Flush(display_);
  drawing_->busy = true;
  drawing_ = nullptr;
}

}  // namespace win32
