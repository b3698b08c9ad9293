/*
 * Calls WinMain in-process with a built command line and scripted actions, then returns its exit
 * code and message-box texts.
 */
#include "tests/program_run.h"

#include <windows.h>

#include "app/winmain.h"
#include "output/capture.h"
#include "common/image_path.h"
#include "render/renderer.h"

namespace harness {

void ResetAll() {
  Cleanup();
  g_hWnd = nullptr;
  g_szImagePath[0] = '\0';
  platform_testing::ResetWindowSystem();
  platform_testing::ResetDirect3DControls();
  platform_testing::ForceHeadless(true);
  // Discards unread texts so the next run doesn't report them.
  platform_testing::TakeMessageBoxTexts();
}

ProgramRun RunProgram(const std::vector<std::string>& args,
                      const std::vector<platform_testing::ScriptedAction>& actions) {
  platform_testing::ScriptHeadlessActions(actions);
  std::vector<std::string> storage = {"kalvetta"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // storage must not grow after this, or these pointers could dangle.
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // One argument gives 2; the closing null isn't counted.
  __argc = static_cast<int>(storage.size());
  __argv = argv.data();

  ProgramRun run;
  run.exitCode = WinMain(nullptr, nullptr, nullptr, 10);
  run.messageBoxes = platform_testing::TakeMessageBoxTexts();
  // argv dies on return, so the globals must let go of it.
  __argc = 0;
  __argv = nullptr;
  return run;
}

}  // namespace harness
