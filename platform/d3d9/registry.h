// The process-wide state of the Direct3D stand-in: how many objects are alive,
// which device types can be created, and which devices exist (so that a test
// control given a stale pointer finds nothing rather than crashing).
#pragma once

#include <d3d9.h>

#include <algorithm>
#include <vector>

namespace d3d9 {

class Device;

class Registry {
 public:
  void ObjectCreated() noexcept { ++liveObjects_; }
  void ObjectDestroyed() noexcept { --liveObjects_; }
  int LiveObjects() const noexcept { return liveObjects_; }

  bool IsAvailable(D3DDEVTYPE type) const noexcept;
  void SetAvailable(D3DDEVTYPE type, bool available) noexcept;

  // A device registers itself for its whole life.
  void DeviceCreated(Device* device) { devices_.push_back(device); }
  void DeviceDestroyed(Device* device) noexcept { std::erase(devices_, device); }
  // The live device behind the interface, or null when none is.
  Device* FindDevice(IDirect3DDevice9* device) const noexcept;
  const std::vector<Device*>& Devices() const noexcept { return devices_; }

  // Makes both device types available again.
  void ResetAvailability() noexcept { halAvailable_ = refAvailable_ = true; }

 private:
  int liveObjects_ = 0;
  bool halAvailable_ = true;
  bool refAvailable_ = true;
  std::vector<Device*> devices_;
};

Registry& ProcessRegistry();

}  // namespace d3d9
