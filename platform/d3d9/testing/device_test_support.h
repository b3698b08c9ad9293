// What the device tests share: a headless window of a chosen client size, a
// Direct3D object and a device on it as the program makes one, and a check that
// every Direct3D object is gone when a test ends.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>
#include <platform_testing.h>
#include <windows.h>

namespace d3d9::testing {

inline LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

// The program's presentation parameters: everything else left to the device.
inline D3DPRESENT_PARAMETERS ProgramParameters() {
  D3DPRESENT_PARAMETERS params{};
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return params;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_testing::ResetWindowSystem();
    platform_testing::ForceHeadless(true);
    platform_testing::ResetDirect3DControls();
    ASSERT_EQ(platform_testing::LiveDirect3DObjects(), 0);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.lpszClassName = "DeviceTest";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
    platform_testing::ResetDirect3DControls();
    platform_testing::ResetWindowSystem();
  }

  // A window whose client area is width x height.
  HWND MakeWindow(int width, int height) {
    constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    return CreateWindowExA(0, "DeviceTest", "DeviceTest", kStyle | WS_VISIBLE, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           nullptr, nullptr);
  }

  // Makes d3d_ and a device_ of `type` on a new window of that client size, as the
  // program does.
  void MakeDevice(int width = 8, int height = 6, D3DDEVTYPE type = D3DDEVTYPE_HAL) {
    window_ = MakeWindow(width, height);
    ASSERT_NE(window_, nullptr);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    params_ = ProgramParameters();
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params_, &device_),
              D3D_OK);
  }

  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
};

}  // namespace d3d9::testing
