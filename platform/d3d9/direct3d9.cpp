// Direct3DCreate9 and IDirect3D9: one adapter, on which HAL and REF devices can be
// made unless the test controls have taken a type away.
#include <d3d9.h>

#include <new>

#include "d3d9/device.h"
#include "d3d9/ref_counted.h"
#include "d3d9/registry.h"

namespace d3d9 {
namespace {

class Direct3D final : public RefCounted<IDirect3D9> {
 public:
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                         DWORD BehaviorFlags,
                                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                                         IDirect3DDevice9** ppReturnedDeviceInterface) override {
    if (Adapter != D3DADAPTER_DEFAULT ||
        (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF) ||
        !ppReturnedDeviceInterface) {
      return D3DERR_INVALIDCALL;
    }
    if (!ProcessRegistry().IsAvailable(DeviceType)) return D3DERR_NOTAVAILABLE;
    return Device::Create(*this, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters,
                          ppReturnedDeviceInterface);
  }

 private:
  ~Direct3D() override = default;
};

}  // namespace
}  // namespace d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION) return nullptr;
  return new (std::nothrow) d3d9::Direct3D;
}
