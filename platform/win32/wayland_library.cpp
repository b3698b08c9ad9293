#include "win32/wayland_library.h"

#include <dlfcn.h>
#include <wayland-client-protocol.h>

namespace win32 {
namespace {

template <class Symbol>
bool Resolved(void* handle, const char* name, Symbol& out) {
  out = reinterpret_cast<Symbol>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

std::unique_ptr<WaylandLibrary> WaylandLibrary::Load() {
  // Kept mapped when closed: what it keeps until exit can then still be traced to it.
  void* handle = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<WaylandLibrary> library(new WaylandLibrary(handle));
  if (!library->Resolve()) return nullptr;
  return library;
}

WaylandLibrary::~WaylandLibrary() { dlclose(handle_); }

bool WaylandLibrary::Resolve() {
  return Resolved(handle_, "wl_display_connect", DisplayConnect) &&
         Resolved(handle_, "wl_display_disconnect", DisplayDisconnect) &&
         Resolved(handle_, "wl_display_create_queue", CreateQueue) &&
         Resolved(handle_, "wl_event_queue_destroy", DestroyQueue) &&
         Resolved(handle_, "wl_display_roundtrip", Roundtrip) &&
         Resolved(handle_, "wl_display_roundtrip_queue", RoundtripQueue) &&
         Resolved(handle_, "wl_display_dispatch_queue_pending", DispatchQueuePending) &&
         Resolved(handle_, "wl_display_flush", Flush) &&
         Resolved(handle_, "wl_proxy_marshal_flags", MarshalFlags) &&
         Resolved(handle_, "wl_proxy_add_listener", AddListener) &&
         Resolved(handle_, "wl_proxy_set_queue", SetQueue) &&
         Resolved(handle_, "wl_proxy_create_wrapper", CreateWrapper) &&
         Resolved(handle_, "wl_proxy_wrapper_destroy", DestroyWrapper) &&
         Resolved(handle_, "wl_proxy_destroy", DestroyProxy) &&
         Resolved(handle_, "wl_proxy_get_version", ProxyVersion) &&
         Resolved(handle_, "wl_registry_interface", registryInterface) &&
         Resolved(handle_, "wl_shm_interface", shmInterface) &&
         Resolved(handle_, "wl_shm_pool_interface", shmPoolInterface) &&
         Resolved(handle_, "wl_buffer_interface", bufferInterface);
}

wl_proxy* WaylandLibrary::GetRegistry(wl_display* display, wl_event_queue* queue) const {
  auto* wrapper = static_cast<wl_proxy*>(CreateWrapper(display));
  if (wrapper == nullptr) return nullptr;
  if (queue != nullptr) SetQueue(wrapper, queue);
  wl_proxy* registry = MarshalFlags(wrapper, WL_DISPLAY_GET_REGISTRY, registryInterface,
                                    ProxyVersion(wrapper), 0, nullptr);
  DestroyWrapper(wrapper);
  return registry;
}

wl_proxy* WaylandLibrary::Bind(wl_proxy* registry, std::uint32_t name,
                               const wl_interface* interface, std::uint32_t version) const {
  return MarshalFlags(registry, WL_REGISTRY_BIND, interface, version, 0, name, interface->name,
                      version, nullptr);
}

void WaylandLibrary::Destroy(wl_proxy* proxy, std::uint32_t opcode) const {
  MarshalFlags(proxy, opcode, nullptr, ProxyVersion(proxy), WL_MARSHAL_FLAG_DESTROY);
}

}  // namespace win32
