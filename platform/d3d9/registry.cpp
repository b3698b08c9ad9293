/*
 * Tracks which device types can be created and finds the live device behind an interface pointer,
 * on one instance shared by the process.
 */
#include "d3d9/registry.h"

#include "d3d9/device.h"

namespace d3d9 {

bool Registry::IsAvailable(D3DDEVTYPE type) const noexcept {
  switch (type) {
    case D3DDEVTYPE_HAL:
      return halAvailable_;
    case D3DDEVTYPE_REF:
      return refAvailable_;
  }
  return false;
}

void Registry::SetAvailable(D3DDEVTYPE type, bool available) noexcept {
  if (type == D3DDEVTYPE_HAL) halAvailable_ = available;
  if (type == D3DDEVTYPE_REF) refAvailable_ = available;
}

Device* Registry::FindDevice(IDirect3DDevice9* device) const noexcept {
  for (Device* candidate : devices_) {
    // Only addresses are compared, so a stale pointer is never dereferenced.
    if (static_cast<IDirect3DDevice9*>(candidate) == device) return candidate;
  }
  return nullptr;
}

Registry& ProcessRegistry() {
  // Constructed on the first call, whichever object makes it.
  static Registry registry;
  return registry;
}

}  // namespace d3d9
