// The command line as the runtime keeps it for the program.
#pragma once

#include <string>

namespace win32 {

// The arguments after the program name joined into one command line that the
// runtime's own splitting (double quotes group words, backslashes escape quotes)
// turns back into the same arguments.
std::string JoinCommandLine(int argc, char** argv);

}  // namespace win32
