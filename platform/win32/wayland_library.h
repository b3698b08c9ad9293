// libwayland-client, opened at run time, and only when the Wayland driver is
// chosen: a run on X or without a display never loads it. The table holds the
// core functions the seat check and the shared-memory canvas call; requests are
// sent through wl_proxy_marshal_flags with the protocol header's opcodes, as
// its inline wrappers would (those would link the library).
#pragma once

#include <wayland-client-core.h>

#include <cstdint>
#include <memory>

namespace win32 {

class WaylandLibrary {
 public:
  // Opens libwayland-client.so.0 and resolves the table; null when it cannot.
  static std::unique_ptr<WaylandLibrary> Load();
  ~WaylandLibrary();
  WaylandLibrary(const WaylandLibrary&) = delete;
  WaylandLibrary& operator=(const WaylandLibrary&) = delete;

  decltype(&::wl_display_connect) DisplayConnect = nullptr;
  decltype(&::wl_display_disconnect) DisplayDisconnect = nullptr;
  decltype(&::wl_display_create_queue) CreateQueue = nullptr;
  decltype(&::wl_event_queue_destroy) DestroyQueue = nullptr;
  decltype(&::wl_display_roundtrip) Roundtrip = nullptr;
  decltype(&::wl_display_roundtrip_queue) RoundtripQueue = nullptr;
  decltype(&::wl_display_dispatch_queue_pending) DispatchQueuePending = nullptr;
  decltype(&::wl_display_flush) Flush = nullptr;
  decltype(&::wl_proxy_marshal_flags) MarshalFlags = nullptr;
  decltype(&::wl_proxy_add_listener) AddListener = nullptr;
  decltype(&::wl_proxy_set_queue) SetQueue = nullptr;
  decltype(&::wl_proxy_create_wrapper) CreateWrapper = nullptr;
  decltype(&::wl_proxy_wrapper_destroy) DestroyWrapper = nullptr;
  decltype(&::wl_proxy_destroy) DestroyProxy = nullptr;
  decltype(&::wl_proxy_get_version) ProxyVersion = nullptr;
  const wl_interface* registryInterface = nullptr;
  const wl_interface* shmInterface = nullptr;
  const wl_interface* shmPoolInterface = nullptr;
  const wl_interface* bufferInterface = nullptr;

  // wl_display.get_registry on the given queue (the default queue for null).
  wl_proxy* GetRegistry(wl_display* display, wl_event_queue* queue) const;
  // wl_registry.bind of a global to a new object of the interface.
  wl_proxy* Bind(wl_proxy* registry, std::uint32_t name, const wl_interface* interface,
                 std::uint32_t version) const;
  // Sends a destructor request (opcode) and frees the proxy.
  void Destroy(wl_proxy* proxy, std::uint32_t opcode) const;

 private:
  explicit WaylandLibrary(void* handle) : handle_(handle) {}
  bool Resolve();

  void* handle_;  // from dlopen, closed by the destructor
};

}  // namespace win32
