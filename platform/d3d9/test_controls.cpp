// The Direct3D test controls, over the process-wide registry.
#include <platform_testing.h>

#include "d3d9/device.h"
#include "d3d9/registry.h"

namespace platform_testing {

void SetDeviceTypeAvailable(D3DDEVTYPE type, bool available) {
  d3d9::ProcessRegistry().SetAvailable(type, available);
}

void SetCooperativeLevel(IDirect3DDevice9* device, HRESULT level) {
  // Any level other than these three is ignored and leaves the device as it was.
  const bool known =
      level == D3D_OK || level == D3DERR_DEVICELOST || level == D3DERR_DEVICENOTRESET;
  // The registry turns the interface pointer into a Device; when it finds none, the call does
  // nothing.
  if (d3d9::Device* found = d3d9::ProcessRegistry().FindDevice(device); found && known) {
    found->SetCooperativeLevel(level);
  }
}

void SetResetSucceeds(IDirect3DDevice9* device, bool succeeds) {
  if (d3d9::Device* found = d3d9::ProcessRegistry().FindDevice(device)) {
    found->SetResetSucceeds(succeeds);
  }
}

int LiveDirect3DObjects() { return d3d9::ProcessRegistry().LiveObjects(); }

void ResetDirect3DControls() {
  d3d9::Registry& registry = d3d9::ProcessRegistry();
  // Availability belongs to the registry, but the cooperative level and reset outcome are set on
  // each device, so registered devices are put back one by one. No device is released here.
  registry.ResetAvailability();
  for (d3d9::Device* device : registry.Devices()) {
    device->SetCooperativeLevel(D3D_OK);
    device->SetResetSucceeds(true);
  }
}

}  // namespace platform_testing
