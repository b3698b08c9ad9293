// Device contexts over memory that GDI does not own, such as a Direct3D surface.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32 {

// Surface memory of X8R8G8B8 pixels (memory order B, G, R, X), top row first.
struct SurfacePixels {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
};

// A device context whose pixels are the surface's, valid until DeleteSurfaceDC.
// BitBlt from it reads the surface memory directly.
HDC CreateSurfaceDC(const SurfacePixels& surface);
void DeleteSurfaceDC(HDC dc);

}  // namespace win32
