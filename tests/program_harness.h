// The program's tests: running it in-process (program_run.h), and the small file
// fixtures they need.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/program_run.h"

namespace harness {

// A window of a plain class with a 256 x 256 client area, for calling the renderer directly.
HWND CreatePlainWindow();

// A fresh folder, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Writes an uncompressed 24-bit bottom-up BMP whose pixel (x, y), y = 0 the top
// row, is colourAt(x, y).
void WriteBmp24(const std::string& path, int width, int height,
                const std::function<Rgb(int x, int y)>& colourAt);

std::vector<std::uint8_t> ReadBytes(const std::string& path);

// A 24-bit bottom-up bitmap file as the program writes it.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // top row first
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// Parses a file of the program's own layout; fails the test on anything else.
Bitmap ReadBmp24(const std::string& path);

}  // namespace harness
