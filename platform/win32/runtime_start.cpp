// The runtime's start: the shell has already split the command line, so main
// keeps the count and vector where the program looks for them and calls WinMain.
#include <windows.h>

#include <string>

int main(int argc, char** argv)
{
    __argc = argc;
    __argv = argv;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    constexpr int kShowDefault = 10;
    return WinMain(nullptr, nullptr, commandLine.data(), kShowDefault);
}
