// The runtime's start: the shell has already split the command line, so main
// keeps the count and vector where the program looks for them and calls WinMain.
// Its exit status is WinMain's, but for a run without a display that reported an error.
#include "win32/command_line.h"
#include "win32/event_log.h"
#include "win32/window_system.h"

#include <windows.h>

#include <cstdint>
#include <string>

int main(int argc, char** argv) {
  __argc = argc;
  __argv = argv;
  std::string commandLine = win32::JoinCommandLine(argc, argv);
  // The image base of a 32-bit program, the value its instance handle has.
  const auto instance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
  constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT
  const int exitCode = WinMain(instance, nullptr, commandLine.data(), kShowDefault);
  // Without a display nobody saw the window, so the exit status tells a script
  // whether the job was done: any error the program reported makes it 1.
  if (exitCode == 0 && win32::ErrorEventReported() &&
      !win32::WindowSystem::Instance().ShownOnDisplay()) {
    return 1;
  }
  return exitCode;
}
