// The texture loader: the whole load on a device (the decoded picture kept, the top
// level left to be worked out) against the whole-image way it must equal, the row
// resampler alone, and texels worked out from a kept picture as the frame reads them.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "d3dx9/image_decoder.h"
#include "d3dx9/resampled_texels.h"
#include "d3dx9/row_resampler.h"
#include "d3dx9/texture_levels.h"
#include "render/renderer.h"

namespace {

using bench::InputPath;

// A headless window and the program's device.
class LoaderDevice : public bench::RendererFixture {
 public:
  LoaderDevice() : RendererFixture("photo-256.png") {}

  void Load(benchmark::State& state, const char* name) {
    const std::string path = InputPath(name);
    for (auto _ : state) {
      IDirect3DTexture9* texture = nullptr;
      if (FAILED(D3DXCreateTextureFromFileA(g_pd3dDevice, path.c_str(), &texture))) {
        state.SkipWithError("the loader refused the input");
        break;
      }
      texture->Release();
    }
  }
};

BENCHMARK_DEFINE_F(LoaderDevice, LoadJpeg12Mp)(benchmark::State& state) { Load(state, "photo-12mp.jpg"); }
BENCHMARK_REGISTER_F(LoaderDevice, LoadJpeg12Mp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_DEFINE_F(LoaderDevice, LoadPng1920)(benchmark::State& state) { Load(state, "photo-1920x1080.png"); }
BENCHMARK_REGISTER_F(LoaderDevice, LoadPng1920)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decode, resample, chain: every level in BGRA8, as the tests' reference makes them.
void BM_WholeImageWay(benchmark::State& state, const char* name) {
  std::ifstream in(InputPath(name), std::ios::binary);
  const std::vector<std::uint8_t> file(std::istreambuf_iterator<char>(in), {});
  for (auto _ : state) {
    auto image = d3dx9::DecodeImageFile(file);
    if (!image) {
      state.SkipWithError("the reader refused the input");
      break;
    }
    auto levels = d3dx9::BuildTextureLevels(std::move(*image), d3dx9::DeviceTextureLimits());
    benchmark::DoNotOptimize(levels.levels.back().bgra.data());
  }
}
BENCHMARK_CAPTURE(BM_WholeImageWay, jpeg12mp, "photo-12mp.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeImageWay, png1920, "photo-1920x1080.png")->Unit(benchmark::kMillisecond);

// 4000 x 3000 noise onto 4096 x 4096, one thread, rows discarded.
void BM_RowResample(benchmark::State& state) {
  constexpr std::uint32_t kWidth = 4000, kHeight = 3000;
  std::vector<std::uint8_t> row(std::size_t{kWidth} * 4);
  std::mt19937 random(1);
  for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
  for (auto _ : state) {
    d3dx9::RowResampler resampler(kWidth, kHeight, 4096, 4096,
                                  [](std::uint32_t, const std::uint8_t* bgra) {
                                    benchmark::DoNotOptimize(bgra);
                                  });
    for (std::uint32_t y = 0; y < kHeight; ++y) resampler.PushRow(row.data());
  }
}
BENCHMARK(BM_RowResample)->Unit(benchmark::kMillisecond);

// 4000 x 3000 noise kept for a 4096 x 4096 level; the texels of 256 x 256 bilinear
// footprints spread over it, as the background pass reads them.
void BM_WorkOutTexels(benchmark::State& state) {
  constexpr std::uint32_t kWidth = 4000, kHeight = 3000;
  std::vector<std::uint8_t> row(std::size_t{kWidth} * 4);
  std::mt19937 random(1);
  d3dx9::ResampledTexels texels(kWidth, kHeight, D3DFMT_X8R8G8B8, {4096, 4096});
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
    texels.PutRow(y, row.data());
  }
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (int y = 0; y < 4096; y += 16) {
      for (int x = 0; x < 4096; x += 16) {
        std::uint32_t words[4];
        texels.Footprint(x + 7, x + 8, y + 7, y + 8, words);
        sum += words[0] + words[1] + words[2] + words[3];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256 * 4);
}
BENCHMARK(BM_WorkOutTexels)->Unit(benchmark::kMillisecond);

}  // namespace
