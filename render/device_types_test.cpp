// The picture does not depend on the device the program gets: the hardware
// device (the fast pixel path) and, with it unavailable, the reference device
// write the same bitmap, byte for byte.
#include <gtest/gtest.h>
#include <platform_testing.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/program_harness.h"

namespace {

struct Picture {
  const char* name;
  int width, height;
  bool noise;  // random colours; otherwise a smooth gradient
};

std::string OutputFor(const Picture& picture, const harness::TempDir& dir, bool halAvailable) {
  harness::ResetAll();
  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, halAvailable);
  const std::string stem = std::string(picture.name) + (halAvailable ? "-hal" : "-ref");
  std::mt19937 random(picture.width * 31 + picture.height);
  harness::WriteBmp24(dir / (stem + ".bmp"), picture.width, picture.height, [&](int x, int y) {
    if (picture.noise) {
      const auto bits = random();
      return harness::Rgb{std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16)};
    }
    return harness::Rgb{std::uint8_t(x * 255 / picture.width),
                        std::uint8_t(y * 255 / picture.height), 90};
  });
  const harness::ProgramRun run = harness::RunProgram({dir / (stem + ".bmp")});
  EXPECT_EQ(run.exitCode, 0) << stem;
  EXPECT_TRUE(run.messageBoxes.empty()) << stem;
  return dir / (stem + "_new.bmp");
}

TEST(DeviceTypes, HardwareAndReferenceDevicesWriteTheSameBitmap) {
  const Picture pictures[] = {{"noise256", 256, 256, true},
                              {"noise300x200", 300, 200, true},
                              {"noise64x512", 64, 512, true},
                              {"gradient", 256, 256, false}};
  const harness::TempDir dir;
  for (const Picture& picture : pictures) {
    const std::string hal = OutputFor(picture, dir, true);
    const std::string ref = OutputFor(picture, dir, false);
    const auto halBytes = harness::ReadBytes(hal), refBytes = harness::ReadBytes(ref);
    ASSERT_EQ(halBytes.size(), 196662u) << picture.name;
    EXPECT_TRUE(halBytes == refBytes) << picture.name;
  }
  harness::ResetAll();
}

}  // namespace
