/*
 * Checks the requested presentation parameters, fills a missing back buffer size from the window's
 * client area and reports the resolved values through both params and presentation. Both are
 * written only after the last check, so a failed call leaves them unchanged.
 */
#include "d3d9/presentation.h"

namespace d3d9 {

HRESULT ResolvePresentation(HWND focusWindow, D3DPRESENT_PARAMETERS& params,
                            Presentation& presentation) {
  const HWND window = params.hDeviceWindow ? params.hDeviceWindow : focusWindow;
  const bool formatOk =
      params.BackBufferFormat == D3DFMT_UNKNOWN || params.BackBufferFormat == D3DFMT_X8R8G8B8;
  const bool depthOk =
      !params.EnableAutoDepthStencil || params.AutoDepthStencilFormat == D3DFMT_D16;
  if (!window || !params.Windowed || !formatOk || params.BackBufferCount > 1 ||
      params.MultiSampleType != D3DMULTISAMPLE_NONE || params.SwapEffect != D3DSWAPEFFECT_DISCARD ||
      !depthOk || params.BackBufferWidth > kMaxBackBufferSide ||
      params.BackBufferHeight > kMaxBackBufferSide) {
    return D3DERR_INVALIDCALL;
  }

  UINT width = params.BackBufferWidth;
  UINT height = params.BackBufferHeight;
  // Each side is filled on its own: 640 by 0 with an 800 by 600 client area becomes 640 by 600.
  if (width == 0 || height == 0) {
    RECT client{};
    if (!GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
    const LONG clientWidth = client.right - client.left;
    const LONG clientHeight = client.bottom - client.top;
    if (width == 0) width = clientWidth > 0 ? static_cast<UINT>(clientWidth) : 0;
    if (height == 0) height = clientHeight > 0 ? static_cast<UINT>(clientHeight) : 0;
  }
  // Sizes taken from the client area have not been limited yet, and a minimised window can yield
  // zero.
  if (width == 0 || height == 0 || width > kMaxBackBufferSide || height > kMaxBackBufferSide) {
    return D3DERR_INVALIDCALL;
  }

  params.BackBufferWidth = width;
  params.BackBufferHeight = height;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  // A requested count of 0 passes the checks above and is reported back as 1.
  params.BackBufferCount = 1;
  presentation = {.window = window,
                  .width = width,
                  .height = height,
                  .depthBuffer = params.EnableAutoDepthStencil != FALSE,
                  .lockableBackBuffer = (params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0};
  return D3D_OK;
}

}  // namespace d3d9
