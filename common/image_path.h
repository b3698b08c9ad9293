// The current image path: the image the scene loads, rewritten into the name of
// each bitmap written, so that after the first save it names the last output.
#pragma once

#include <windows.h>

// Room for a Linux path and its terminator.
#define IMAGE_PATH_CAPACITY 4096

extern char g_szImagePath[IMAGE_PATH_CAPACITY];

// Sets the current image path. FALSE (and the path left empty) when the path does
// not fit; the program then behaves as if it had been given none.
BOOL SetImagePath(const char* szPath);

// Rewrites the path into its output name: everything from the last "." on becomes
// "_new.bmp", or "_new.bmp" is appended when there is no ".". FALSE, and the path
// unchanged, when the new name would not fit.
BOOL MakeOutputName(char* szPath, size_t capacity);
