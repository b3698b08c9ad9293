// Runs the program in-process over the headless window system, as its tests and
// the device check do.
#pragma once

#include <platform_testing.h>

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

}  // namespace harness
