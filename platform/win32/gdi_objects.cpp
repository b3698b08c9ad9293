/*
 * Objects sit in one map from a number to a variant of bitmap, memory context or surface context,
 * and the handles callers hold are those numbers cast to pointer types. The typed finders look a
 * number up and then check the variant's kind, so a handle of the wrong kind gives null just as an
 * unknown one does. PlaneOf builds on them to get from a context to its pixels.
 */
#include "win32/gdi_objects.h"

#include <utility>

namespace win32::gdi {

namespace {

// The top byte makes every handle a non-canonical address on 64-bit machines, so
// no handle can be mistaken for a pointer another part of the platform hands out.
constexpr std::uintptr_t kFirstHandle = (std::uintptr_t{0x6D} << (8 * sizeof(void*) - 8)) | 0x10;
constexpr std::uintptr_t kHandleStep = 0x10;

}  // namespace

// The plane points into this bitmap's own pages, so it must not outlive the bitmap. The sign of
// biHeight carries the row order: 3 and -3 both give a height of 3, but only 3 is bottom-up.
std::optional<PixelPlane> Bitmap::Plane() {
  if (!IsDibSection()) return std::nullopt;
  return PixelPlane{.bits = bits.data(),
                    .width = header.biWidth,
                    .height = header.biHeight < 0 ? -header.biHeight : header.biHeight,
                    .strideBytes = strideBytes,
                    .bytesPerPixel = header.biBitCount / 8,
                    .bottomUp = header.biHeight > 0};
}

// nextHandle_ has to be set before the body runs, because AddBitmap already takes the first handle
// here.
Objects::Objects() : nextHandle_(kFirstHandle) {
  Bitmap monochrome;
  monochrome.header = {.biSize = sizeof(BITMAPINFOHEADER),
                       .biWidth = 1,
                       .biHeight = 1,
                       .biPlanes = 1,
                       .biBitCount = 1,
                       .biCompression = BI_RGB,
                       .biSizeImage = 2,
                       .biXPelsPerMeter = 0,
                       .biYPelsPerMeter = 0,
                       .biClrUsed = 0,
                       .biClrImportant = 0};
  monochrome.strideBytes = 2;  // device-dependent bitmaps pad rows to 16 bits
  defaultBitmap_ = AddBitmap(std::move(monochrome));
}

std::uintptr_t Objects::Add(Object object) {
  const std::uintptr_t handle = nextHandle_;
  nextHandle_ += kHandleStep;
  objects_.emplace(handle, std::move(object));
  return handle;
}

HBITMAP Objects::AddBitmap(Bitmap bitmap) {
  return reinterpret_cast<HBITMAP>(Add(std::move(bitmap)));
}

HDC Objects::AddContext(MemoryContext context) { return reinterpret_cast<HDC>(Add(context)); }

HDC Objects::AddContext(SurfaceContext context) { return reinterpret_cast<HDC>(Add(context)); }

// The pointer survives later additions, as unordered_map keeps its elements in place on a rehash,
// but not the removal of this entry.
Objects::Object* Objects::Find(const void* handle) {
  const auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == objects_.end() ? nullptr : &found->second;
}

Bitmap* Objects::FindBitmap(const void* handle) {
  Object* object = Find(handle);
  return object ? std::get_if<Bitmap>(object) : nullptr;
}

MemoryContext* Objects::FindMemoryContext(const void* handle) {
  Object* object = Find(handle);
  return object ? std::get_if<MemoryContext>(object) : nullptr;
}

SurfaceContext* Objects::FindSurfaceContext(const void* handle) {
  Object* object = Find(handle);
  return object ? std::get_if<SurfaceContext>(object) : nullptr;
}

std::optional<PixelPlane> Objects::PlaneOf(HDC dc) {
  if (const SurfaceContext* surface = FindSurfaceContext(dc)) {
    const SurfacePixels& p = surface->pixels;
    return PixelPlane{.bits = p.bits,
                      .width = p.width,
                      .height = p.height,
                      .strideBytes = p.pitchBytes,
                      .bytesPerPixel = 4,
                      .bottomUp = false};
  }
  if (const MemoryContext* memory = FindMemoryContext(dc)) {
    // The default bitmap has no plane, so BitBlt fails on a memory context until a DIB section is
    // selected.
    if (Bitmap* bitmap = FindBitmap(memory->selected)) return bitmap->Plane();
  }
  return std::nullopt;
}

void Objects::Remove(const void* handle) {
  // New memory contexts start on the default bitmap, so it has to stay. An unknown handle erases
  // nothing.
  if (handle != defaultBitmap_) objects_.erase(reinterpret_cast<std::uintptr_t>(handle));
}

Objects& ProcessObjects() {
  static Objects objects;
  return objects;
}

}  // namespace win32::gdi
