// Runs the whole program on each file given, once on the hardware device type and
// once with it unavailable so that the reference device draws, and reports every
// file whose two bitmaps differ by a byte. Exit status 1 when any does.
//
// usage: kalvetta-device-check FILE...
#include <platform_testing.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/program_run.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::vector<char>> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The bitmap the program writes next to `input`, or nothing when it writes none.
std::optional<std::vector<char>> OutputOf(const fs::path& input, bool halAvailable) {
  harness::ResetAll();
  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, halAvailable);
  harness::RunProgram({input.string()});

  const fs::path output = input.parent_path() / (input.stem().string() + "_new.bmp");
  auto bytes = ReadFile(output);
  std::error_code ignored;
  fs::remove(output, ignored);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("kalvetta-devices-" + std::to_string(getpid()));
  fs::create_directories(folder);
  int differing = 0, written = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path source = fs::absolute(argv[i]);
    const fs::path input = folder / ("in" + source.extension().string());
    std::error_code ignored;
    fs::remove(input, ignored);
    fs::create_symlink(source, input);
    const auto hal = OutputOf(input, true);
    const auto ref = OutputOf(input, false);
    fs::remove(input, ignored);
    written += hal.has_value();
    if (hal != ref) {
      ++differing;
      std::printf("differs: %s\n", argv[i]);
    }
  }
  harness::ResetAll();
  fs::remove_all(folder);
  std::printf("%d files, %d bitmaps written: %d differ between the device types\n", argc - 1,
              written, differing);
  return differing == 0 ? 0 : 1;
}
