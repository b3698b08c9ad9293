// Helpers for the image reader tests: the shared test files, a reference decode by Pillow,
// and a per-channel comparison.
#pragma once

#include "d3dx9/decoded_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace d3dx9::testing {

// Pixels as 8-bit R, G, B, A, top row first: what the reference decoder gives.
struct RgbaPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

inline std::filesystem::path SharedTestData(const std::string& relative) {
  return std::filesystem::path(KALVETTA_SHARED_TESTDATA) / relative;
}

// The whole file, or an empty vector when it cannot be read.
inline std::vector<std::uint8_t> ReadTestFile(const std::string& relative) {
  std::ifstream in(SharedTestData(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pillow's decode of the shared test file `relative`; width 0 when Pillow fails.
inline RgbaPixels ReferenceDecode(const std::string& relative) {
  const auto script = std::filesystem::path(__FILE__).parent_path() / "testing/reference_decode.py";
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" +
                              SharedTestData(relative).string() + "'";
  RgbaPixels pixels;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return pixels;
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    out.insert(out.end(), buffer, buffer + n);
  }
  if (out.size() < 8) return pixels;
  const auto word = [&](int at) {
    return std::uint32_t{out[at]} | std::uint32_t{out[at + 1]} << 8 |
           std::uint32_t{out[at + 2]} << 16 | std::uint32_t{out[at + 3]} << 24;
  };
  if (out.size() != 8 + std::uint64_t{word(0)} * word(4) * 4) return pixels;
  pixels.width = word(0);
  pixels.height = word(4);
  pixels.rgba.assign(out.begin() + 8, out.end());
  return pixels;
}

// Matches when the sizes agree and every channel is within `tolerance`. Alpha is compared
// only when `compare_alpha`; colour is not compared where both sides are fully transparent.
inline ::testing::AssertionResult Matches(const DecodedImage& image, const RgbaPixels& expected,
                                          bool compare_alpha, int tolerance = 1) {
  if (image.width != expected.width || image.height != expected.height) {
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height
                                         << ", expected " << expected.width << "x"
                                         << expected.height;
  }
  if (image.bgra.size() != expected.rgba.size()) {
    return ::testing::AssertionFailure() << "pixel buffer of " << image.bgra.size() << " bytes";
  }
  static constexpr int kBgraToRgba[4] = {2, 1, 0, 3};
  for (std::size_t i = 0; i < image.bgra.size(); ++i) {
    const int channel = static_cast<int>(i % 4);
    const std::size_t pixel_start = i - channel;
    if (channel == 3 && !compare_alpha) continue;
    if (compare_alpha && image.bgra[pixel_start + 3] == 0 && expected.rgba[pixel_start + 3] == 0) {
      continue;
    }
    const int want = expected.rgba[pixel_start + kBgraToRgba[channel]];
    if (std::abs(image.bgra[i] - want) > tolerance) {
      const std::size_t pixel = i / 4;
      return ::testing::AssertionFailure()
             << "pixel (" << pixel % image.width << ", " << pixel / image.width << ") channel "
             << "BGRA"[channel] << " is " << int{image.bgra[i]} << ", expected " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

// True when every alpha is 255: what any format but A8R8G8B8 must deliver.
inline bool IsOpaque(const DecodedImage& image) {
  for (std::size_t i = 3; i < image.bgra.size(); i += 4) {
    if (image.bgra[i] != 255) return false;
  }
  return true;
}

}  // namespace d3dx9::testing
