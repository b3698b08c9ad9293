// The stages of one run, each on its own: the readers' decodes, the power-of-two
// resample, the mip chain, the displacement map, one frame and one save.
#include <benchmark/benchmark.h>
#include <platform_testing.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "d3dx9/mip_chain.h"
#include "d3dx9/read_bmp.h"
#include "d3dx9/read_dds.h"
#include "d3dx9/read_dib.h"
#include "d3dx9/read_jpeg.h"
#include "d3dx9/read_png.h"
#include "d3dx9/read_ppm.h"
#include "d3dx9/read_tga.h"
#include "d3dx9/resample.h"
#include "output/capture.h"
#include "common/image_path.h"
#include "render/renderer.h"

namespace {

using bench::InputPath;

std::vector<std::uint8_t> ReadInput(const std::string& name) {
  std::ifstream in(InputPath(name), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

using Reader = d3dx9::ReadResult (*)(d3dx9::FileBytes);

void BM_Decode(benchmark::State& state, Reader read, const char* name) {
  const std::vector<std::uint8_t> file = ReadInput(name);
  for (auto _ : state) {
    auto image = read(file);
    if (!image) {
      state.SkipWithError("the reader refused the input");
      break;
    }
    benchmark::DoNotOptimize(image->bgra.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK_CAPTURE(BM_Decode, bmp, d3dx9::ReadBmp, "stage.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, dib, d3dx9::ReadDib, "stage.dib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, tga, d3dx9::ReadTga, "stage.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, ppm, d3dx9::ReadPpm, "stage.ppm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, dds, d3dx9::ReadDds, "stage.dds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg, d3dx9::ReadJpeg, "stage.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png, d3dx9::ReadPng, "stage.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg12mp, d3dx9::ReadJpeg, "photo-12mp.jpg")
    ->Unit(benchmark::kMillisecond);

// The 12-megapixel photograph onto its 4096 x 4096 top level.
void BM_ResampleToPowerOfTwo(benchmark::State& state) {
  const auto image = d3dx9::ReadJpeg(ReadInput("photo-12mp.jpg"));
  if (!image) {
    state.SkipWithError("no input");
    return;
  }
  for (auto _ : state) {
    auto top = d3dx9::ResampleTriangle(*image, 4096, 4096);
    benchmark::DoNotOptimize(top.bgra.data());
  }
}
BENCHMARK(BM_ResampleToPowerOfTwo)->Unit(benchmark::kMillisecond);

void BM_MipChain(benchmark::State& state) {
  d3dx9::DecodedImage top;
  top.width = top.height = 4096;
  top.bgra.assign(std::size_t{4096} * 4096 * 4, 0x80);
  for (auto _ : state) {
    auto chain = d3dx9::BuildMipChain(top, d3dx9::FullChainLevelCount(4096, 4096));
    benchmark::DoNotOptimize(chain.back().bgra.data());
  }
}
BENCHMARK(BM_MipChain)->Unit(benchmark::kMillisecond);

// A headless window and device (the hardware one when available) with the scene
// built from the 256 x 256 input.
class Renderer : public bench::RendererFixture {
 public:
  Renderer() : RendererFixture("photo-256.png") {}
};

BENCHMARK_DEFINE_F(Renderer, CreateSphereBumpMap)(benchmark::State& state) {
  for (auto _ : state) CreateSphereBumpMap(256, 256);
}
BENCHMARK_REGISTER_F(Renderer, CreateSphereBumpMap)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(Renderer, RenderOneFrame)(benchmark::State& state) {
  for (auto _ : state) Render();
}
BENCHMARK_REGISTER_F(Renderer, RenderOneFrame)->Unit(benchmark::kMillisecond);

// The frame over the 12 MP photograph, whose top level is worked out from the kept
// picture texel by texel as the passes read it.
class PhotoRenderer : public bench::RendererFixture {
 public:
  PhotoRenderer() : RendererFixture("photo-12mp.jpg") {}
};

BENCHMARK_DEFINE_F(PhotoRenderer, RenderOneFrame)(benchmark::State& state) {
  for (auto _ : state) Render();
}
BENCHMARK_REGISTER_F(PhotoRenderer, RenderOneFrame)->Unit(benchmark::kMillisecond);

// The same frame on the reference device: the hardware one made unavailable.
class ReferenceRenderer : public Renderer {
 public:
  void SetUp(benchmark::State& state) override {
    platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, false);
    Renderer::SetUp(state);
  }
  void TearDown(benchmark::State& state) override {
    Renderer::TearDown(state);
    platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, true);
  }
};

BENCHMARK_DEFINE_F(ReferenceRenderer, RenderOneFrame)(benchmark::State& state) {
  for (auto _ : state) Render();
}
BENCHMARK_REGISTER_F(ReferenceRenderer, RenderOneFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(Renderer, CaptureAndWrite)(benchmark::State& state) {
  Render();
  const std::string output = InputPath("bench-save");
  for (auto _ : state) {
    SetImagePath((output + ".png").c_str());  // the save writes bench-save_new.bmp
    SaveBackBufferBitmap();
  }
}
BENCHMARK_REGISTER_F(Renderer, CaptureAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
