// The GDI objects the stand-in keeps: DIB sections (24 and 32 bits, BI_RGB), the
// default 1 x 1 monochrome bitmap every memory context starts with, memory device
// contexts and device contexts over surface memory. Handles are checked against
// this table: a wrong, stale or deleted handle finds nothing, and handles are
// never reused. Not covered: palettes, brushes, pens, fonts, drawing, DDBs other
// than the default bitmap. Single-threaded, as the program is.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>

#include "common/page_memory.h"
#include "win32/surface_dc.h"

namespace win32::gdi {

// Pixels as BitBlt reads and writes them: 3 or 4 bytes each, blue first.
struct PixelPlane {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int strideBytes = 0;
  int bytesPerPixel = 0;
  bool bottomUp = false;

  std::uint8_t* Row(int y) const {
    const int stored = bottomUp ? height - 1 - y : y;
    return bits + static_cast<std::ptrdiff_t>(stored) * strideBytes;
  }
};

struct Bitmap {
  BITMAPINFOHEADER header{};  // as created, with biSizeImage filled in
  int strideBytes = 0;
  platform::PageMemory bits;  // empty for the default bitmap
  HDC selectedInto = nullptr;  // the memory context it is selected into, if any

  bool IsDibSection() const { return !bits.empty(); }
  std::optional<PixelPlane> Plane();
};

struct MemoryContext {
  HBITMAP selected = nullptr;
};

struct SurfaceContext {
  SurfacePixels pixels;
};

class Objects {
 public:
  Objects();

  // Takes a new object in and returns its handle.
  HBITMAP AddBitmap(Bitmap bitmap);
  HDC AddContext(MemoryContext context);
  HDC AddContext(SurfaceContext context);

  // The live object behind a handle, or null.
  Bitmap* FindBitmap(const void* handle);
  MemoryContext* FindMemoryContext(const void* handle);
  SurfaceContext* FindSurfaceContext(const void* handle);
  // The pixels a context's drawing goes to, if it has any BitBlt can use.
  std::optional<PixelPlane> PlaneOf(HDC dc);

  HBITMAP DefaultBitmap() const { return defaultBitmap_; }
  void Remove(const void* handle);

 private:
  using Object = std::variant<Bitmap, MemoryContext, SurfaceContext>;
  std::uintptr_t Add(Object object);
  Object* Find(const void* handle);

  std::unordered_map<std::uintptr_t, Object> objects_;
  std::uintptr_t nextHandle_;
  HBITMAP defaultBitmap_ = nullptr;
};

Objects& ProcessObjects();

}  // namespace win32::gdi
