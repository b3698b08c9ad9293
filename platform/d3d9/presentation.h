// What the presentation parameters of CreateDevice and Reset come to on this
// device: a windowed X8R8G8B8 back buffer, one of it, no multisampling, and an
// optional D16 depth buffer.
#pragma once

#include <d3d9.h>

namespace d3d9 {

struct Presentation {
  HWND window = nullptr;
  UINT width = 0;
  UINT height = 0;
  bool depthBuffer = false;
  bool lockableBackBuffer = false;
};

// Largest back buffer side the device makes.
inline constexpr UINT kMaxBackBufferSide = 16384;

// Checks the parameters and fills in what they leave to the device, writing the
// chosen values back as the platform does: the size from the window's client
// area when 0, the format X8R8G8B8 for D3DFMT_UNKNOWN, the count 1 for 0. The
// window is the parameters' device window, else `focusWindow`.
// D3DERR_INVALIDCALL for anything this device cannot present, an empty or
// unknown window among them.
HRESULT ResolvePresentation(HWND focusWindow, D3DPRESENT_PARAMETERS& params,
                            Presentation& presentation);

}  // namespace d3d9
