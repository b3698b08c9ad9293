// Runs the program in-process over the headless window system, and the small
// file fixtures its tests need.
#pragma once

#include <platform_testing.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace harness {

struct ProgramRun {
  int exitCode = -1;
  std::vector<std::string> messageBoxes;  // UTF-8
};

// Runs `kalvetta args...` headless with the user's actions played back after
// creation. Call ResetAll first.
ProgramRun RunProgram(const std::vector<std::string>& args,
                      const std::vector<platform_testing::ScriptedAction>& actions = {});

// Resets the program's globals and the platform between tests.
void ResetAll();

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
