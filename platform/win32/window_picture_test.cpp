// Presenting a picture to a window.
#include "win32/window_picture.h"

#include <gtest/gtest.h>
#include <platform_testing.h>

#include <vector>

namespace {

// Returning 0 for WM_CREATE lets creation go on; -1 would destroy the window.
LRESULT CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(WindowPicture, PresentsToKnownWindowsOnly) {
  platform_testing::ForceHeadless(true);
  // A "picture" class left over from another test would make the registration below return 0.
  platform_testing::ResetWindowSystem();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = QuietProc;
  wc.lpszClassName = "picture";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  const HWND window = CreateWindowExA(0, "picture", "", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                      256, 256, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  std::vector<std::uint32_t> pixels(4 * 2, 0x00FF0000);
  // Rows are four pixels apart (16 bytes) but three wide, so a pitch with padding is covered.
  const win32::PictureView picture{reinterpret_cast<const std::uint8_t*>(pixels.data()), 3, 2, 16};
  EXPECT_TRUE(win32::PresentPicture(window, picture));
  // Three pixels need 12 bytes, so a pitch of 8 is refused.
  const win32::PictureView shortRows{picture.pixels, 3, 2, 8};
  EXPECT_FALSE(win32::PresentPicture(window, shortRows));
  DestroyWindow(window);
  // The picture is still well formed; only the unknown handle makes this fail.
  EXPECT_FALSE(win32::PresentPicture(window, picture));
  platform_testing::ResetWindowSystem();
}

}  // namespace
