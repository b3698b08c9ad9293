// What the benchmarks share: where their inputs are, and the program's renderer
// started on a headless window the way the program starts it.
#pragma once

#include <platform_testing.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "output/capture.h"
#include "common/image_path.h"
#include "render/renderer.h"

namespace bench {

// A file of the folder bench/make_inputs.py filled, named by KALVETTA_BENCH_INPUTS.
inline std::string InputPath(const std::string& name) {
  const char* folder = std::getenv("KALVETTA_BENCH_INPUTS");
  return std::string(folder != nullptr ? folder : ".") + "/" + name;
}

// A headless window with the program's 256 x 256 client area, and the device and
// scene on it, built from `image`.
inline void StartRenderer(const std::string& image) {
  platform_testing::ForceHeadless(true);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "CLASS_Bench";
  RegisterClassExA(&wc);
  const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT rc = {0, 0, 256, 256};
  AdjustWindowRectEx(&rc, style, FALSE, 0);
  g_hWnd = CreateWindowExA(0, "CLASS_Bench", "Bench", style, CW_USEDEFAULT, CW_USEDEFAULT,
                           rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, nullptr,
                           nullptr);
  SetImagePath(image.c_str());
  InitDirect3D(g_hWnd);
}

inline void StopRenderer() {
  Cleanup();
  platform_testing::ResetWindowSystem();
}

}  // namespace bench
