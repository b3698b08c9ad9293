// Saving what the renderer has just drawn.
#pragma once

#include <windows.h>

// The program's window, whose client area is captured; set when it is created.
extern HWND g_hWnd;

// Copies the back buffer into a 24-bit bitmap the size of the window's client
// area and writes it to the output name of the current image path, which keeps
// that name. Skipped, path unchanged, when the client area is empty (minimised),
// the capture cannot be made or the name would not fit; a file that cannot be
// created is skipped silently.
void SaveBackBufferBitmap();
