// The runtime's start: the shell has already split the command line, so main
// keeps the count and vector where the program looks for them and calls WinMain.
#include "win32/command_line.h"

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
  return WinMain(instance, nullptr, commandLine.data(), kShowDefault);
}
