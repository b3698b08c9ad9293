/*
 * Checks the program from outside, by its exit code, message boxes, written files and the Direct3D
 * objects left alive. A test either runs the whole program through the harness, with scripted user
 * actions where needed, or drives the window or device directly. Settings such as an unavailable
 * device type are not restored by the tests that change them, so the fixture resets the harness
 * before and after a test.
 */
#include "app/winmain.h"

#include <gtest/gtest.h>
#include <platform_testing.h>

#include <filesystem>

#include "render/renderer.h"
#include "tests/program_harness.h"

namespace {

using platform_testing::ScriptedAction;
using platform_testing::UserAction;
namespace fs = std::filesystem;

// The program holds its messages as Shift_JIS bytes, while these are in this source's own
// encoding, so the comparisons rely on the harness reporting converted text.
const char kDropOnlyText[] = "Btimap ファイルの Drag & Drop 専用です";
const char kD3DFailedText[] = "D3D9の初期化に失敗しました";

class ProgramShell : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::ResetAll();
    input = dir / "photo.bmp";
    harness::WriteBmp24(input, 8, 8, [](int, int) { return harness::Rgb{200, 100, 50}; });
  }
  void TearDown() override { harness::ResetAll(); }
  // Counts the folder's entries. The input photo.bmp is one of them, so a result of 1 means that
  // nothing was written.
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  }
  harness::TempDir dir;
  std::string input;
};

TEST_F(ProgramShell, WithoutAnArgumentShowsTheDropMessageAndWritesNothing) {
  harness::ProgramRun run = harness::RunProgram({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.messageBoxes, std::vector<std::string>{kDropOnlyText});
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(ProgramShell, UsesOnlyTheFirstArgument) {
  const std::string second = dir / "other.bmp";
  harness::WriteBmp24(second, 4, 4, [](int, int) { return harness::Rgb{0, 0, 255}; });
  harness::ProgramRun run = harness::RunProgram({input, second, "third"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_TRUE(fs::exists(dir / "photo_new.bmp"));
  EXPECT_FALSE(fs::exists(dir / "other_new.bmp"));
}

TEST_F(ProgramShell, WithoutAnyDeviceShowsTheFailureMessageAndWritesNothing) {
  // Both types have to be off, because InitDirect3D still succeeds with the reference device
  // alone.
  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, false);
  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_REF, false);
  harness::ProgramRun run = harness::RunProgram({input});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.messageBoxes, std::vector<std::string>{kD3DFailedText});
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(ProgramShell, FallsBackToTheReferenceDevice) {
  platform_testing::SetDeviceTypeAvailable(D3DDEVTYPE_HAL, false);
  HWND window = harness::CreatePlainWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(InitDirect3D(window), S_OK);
  EXPECT_NE(g_pd3dDevice, nullptr);
  // No WM_CLOSE is sent in this test, so the device has to be released by hand.
  Cleanup();
}

TEST_F(ProgramShell, EscapeClosesAndOtherKeysDoNothing) {
  // After 'A' the window still answers a restore; after Esc nothing more happens.
  harness::ProgramRun run = harness::RunProgram(
      {input}, {{UserAction::KeyDown, 'A'}, {UserAction::Minimise}, {UserAction::Restore},
                {UserAction::KeyDown, VK_ESCAPE}, {UserAction::Minimise}, {UserAction::Restore}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(fs::exists(dir / "photo_new.bmp"));
  // The first save happens while the window is created, and the restore adds this second one. A
  // third name would mean that the window still answered after Escape.
  EXPECT_TRUE(fs::exists(dir / "photo_new_new.bmp"));
  EXPECT_FALSE(fs::exists(dir / "photo_new_new_new.bmp"));
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
}

TEST_F(ProgramShell, MinimiseRendersWithoutSavingAndRestoreSavesTheNextName) {
  harness::ProgramRun run =
      harness::RunProgram({input}, {{UserAction::Minimise}, {UserAction::Restore}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(fs::exists(dir / "photo_new.bmp"));
  EXPECT_TRUE(fs::exists(dir / "photo_new_new.bmp"));
  // These are photo.bmp, photo_new.bmp and photo_new_new.bmp; a save on minimising would have made
  // a fourth.
  EXPECT_EQ(FilesInDir(), 3u);
}

// Forwards to the program's procedure and notes what is alive when the window
// is destroyed.
bool g_deviceAliveAtDestroy = false;
// Tells a window that was never destroyed from one destroyed after the device was gone, since
// g_deviceAliveAtDestroy is false in both cases.
bool g_destroyed = false;
LRESULT CALLBACK ObservingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    g_destroyed = true;
    g_deviceAliveAtDestroy = g_pd3dDevice != nullptr;
  }
  return WndProc(hWnd, msg, wParam, lParam);
}

TEST_F(ProgramShell, CloseDestroysTheWindowThenReleasesThenQuits) {
  // OnCreate reads __argc and __argv while CreateWindowExA is still running, so they must be set
  // first. They point at locals of this test, which is why they are cleared at its end.
  std::string arg0 = "kalvetta";
  char* argv[] = {arg0.data(), input.data(), nullptr};
  __argc = 2;
  __argv = argv;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ObservingProc;
  wc.lpszClassName = "CLASS_Observed";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND window = CreateWindowExA(0, "CLASS_Observed", "Kalvetta", WS_VISIBLE | WS_CAPTION,
                                CW_USEDEFAULT, CW_USEDEFAULT, 256, 256, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // WM_CREATE was handled inside CreateWindowExA, so the device is already there without any
  // message loop.
  ASSERT_NE(g_pd3dDevice, nullptr);

  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(g_destroyed);
  EXPECT_TRUE(g_deviceAliveAtDestroy);
  EXPECT_EQ(g_pd3dDevice, nullptr);
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), 0);
  MSG msg;
  // GetMessageA returns 0 for WM_QUIT, whose wParam is the code given to PostQuitMessage.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 0u);
  __argc = 0;
  __argv = nullptr;
}

}  // namespace
