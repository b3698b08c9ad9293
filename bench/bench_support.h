// What the benchmarks share: where their inputs are, and the program's renderer
// started on a headless window the way the program starts it.
#pragma once

#include <benchmark/benchmark.h>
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
// scene on it, built from `image`. False when there is no device or the image gave no
// texture: the program goes on then with a black picture.
inline bool StartRenderer(const std::string& image) {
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
  return InitDirect3D(g_hWnd) == S_OK && g_pImageTexture != nullptr;
}

inline void StopRenderer() {
  Cleanup();
  platform_testing::ResetWindowSystem();
}

// The renderer started on the input `name` for each benchmark. One whose input gives
// no picture is skipped rather than measured: its frame would be the black one.
class RendererFixture : public benchmark::Fixture {
 public:
  explicit RendererFixture(const char* name) : name_(name) {}
  using benchmark::Fixture::SetUp;
  using benchmark::Fixture::TearDown;
  void SetUp(benchmark::State& state) override {
    if (!StartRenderer(InputPath(name_))) {
      state.SkipWithError("no picture from the input; KALVETTA_BENCH_INPUTS names their folder");
    }
  }
  void TearDown(benchmark::State&) override { StopRenderer(); }

 private:
  const char* name_;
};

}  // namespace bench
