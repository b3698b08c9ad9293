/*
 * Opens the Wayland client library at run time and fills a table of function and interface
 * pointers, all or nothing: Load returns an object only when Resolve found every symbol.
 * GetRegistry, Bind and Destroy then build their requests from that table, each through
 * MarshalFlags with a protocol opcode.
 */
#include "win32/wayland_library.h"

#include "common/bound_symbol.h"

#include <dlfcn.h>
#include <wayland-client-protocol.h>

namespace win32 {

using platform::BindSymbol;

std::unique_ptr<WaylandLibrary> WaylandLibrary::Load() {
  // Kept mapped when closed: what it keeps until exit can then still be traced to it.
  void* handle = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return nullptr;
  // The object owns the handle from here on, so a failed Resolve closes it through the destructor.
  std::unique_ptr<WaylandLibrary> library(new WaylandLibrary(handle));
  if (!library->Resolve()) return nullptr;
  return library;
}

WaylandLibrary::~WaylandLibrary() { dlclose(handle_); }

bool WaylandLibrary::Resolve() {
  // The chain stops at the first missing symbol, so a library without wl_proxy_marshal_flags, say,
  // is turned down as a whole. The last four names are data objects describing interfaces, not
  // functions.
  return BindSymbol(handle_, "wl_display_connect", DisplayConnect) &&
         BindSymbol(handle_, "wl_display_disconnect", DisplayDisconnect) &&
         BindSymbol(handle_, "wl_display_create_queue", CreateQueue) &&
         BindSymbol(handle_, "wl_event_queue_destroy", DestroyQueue) &&
         BindSymbol(handle_, "wl_display_roundtrip", Roundtrip) &&
         BindSymbol(handle_, "wl_display_roundtrip_queue", RoundtripQueue) &&
         BindSymbol(handle_, "wl_display_dispatch_queue_pending", DispatchQueuePending) &&
         BindSymbol(handle_, "wl_display_flush", Flush) &&
         BindSymbol(handle_, "wl_proxy_marshal_flags", MarshalFlags) &&
         BindSymbol(handle_, "wl_proxy_add_listener", AddListener) &&
         BindSymbol(handle_, "wl_proxy_set_queue", SetQueue) &&
         BindSymbol(handle_, "wl_proxy_create_wrapper", CreateWrapper) &&
         BindSymbol(handle_, "wl_proxy_wrapper_destroy", DestroyWrapper) &&
         BindSymbol(handle_, "wl_proxy_destroy", DestroyProxy) &&
         BindSymbol(handle_, "wl_proxy_get_version", ProxyVersion) &&
         BindSymbol(handle_, "wl_registry_interface", registryInterface) &&
         BindSymbol(handle_, "wl_shm_interface", shmInterface) &&
         BindSymbol(handle_, "wl_shm_pool_interface", shmPoolInterface) &&
         BindSymbol(handle_, "wl_buffer_interface", bufferInterface);
}

wl_proxy* WaylandLibrary::GetRegistry(wl_display* display, wl_event_queue* queue) const {
  // Setting a queue on the display itself would redirect other users of the connection. The
  // wrapper takes the queue instead, and the registry inherits it at creation, so none of its
  // events can land on the default queue first.
  auto* wrapper = static_cast<wl_proxy*>(CreateWrapper(display));
  if (wrapper == nullptr) return nullptr;
  if (queue != nullptr) SetQueue(wrapper, queue);
  wl_proxy* registry = MarshalFlags(wrapper, WL_DISPLAY_GET_REGISTRY, registryInterface,
                                    ProxyVersion(wrapper), 0, nullptr);
  // The wrapper serves only to send the request; the registry lives on without it.
  DestroyWrapper(wrapper);
  return registry;
}

wl_proxy* WaylandLibrary::Bind(wl_proxy* registry, std::uint32_t name,
                               const wl_interface* interface, std::uint32_t version) const {
  // The protocol leaves the type of the bound object open, so the interface name and version
  // travel in the message. That is why version appears twice: once for the new proxy, once for the
  // compositor. The final null holds the place of the new object's id.
  return MarshalFlags(registry, WL_REGISTRY_BIND, interface, version, 0, name, interface->name,
                      version, nullptr);
}

void WaylandLibrary::Destroy(wl_proxy* proxy, std::uint32_t opcode) const {
  // The flag frees the proxy as part of sending the request, so the caller must not use it
  // afterwards.
  MarshalFlags(proxy, opcode, nullptr, ProxyVersion(proxy), WL_MARSHAL_FLAG_DESTROY);
}

}  // namespace win32
