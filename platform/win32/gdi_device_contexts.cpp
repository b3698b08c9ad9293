// Device contexts: memory contexts (CreateCompatibleDC, SelectObject, DeleteDC)
// and contexts over surface memory (CreateSurfaceDC, DeleteSurfaceDC).
#include "win32/gdi_objects.h"

namespace win32 {

HDC CreateSurfaceDC(const SurfacePixels& surface) {
  if (!surface.bits || surface.width <= 0 || surface.height <= 0 ||
      surface.pitchBytes / 4 < surface.width) {
    return nullptr;
  }
  return gdi::ProcessObjects().AddContext(gdi::SurfaceContext{surface});
}

void DeleteSurfaceDC(HDC dc) {
  gdi::Objects& objects = gdi::ProcessObjects();
  if (objects.FindSurfaceContext(dc)) objects.Remove(dc);
}

}  // namespace win32

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  win32::gdi::Objects& objects = win32::gdi::ProcessObjects();
  // Null means the screen; any other context must exist.
  if (hdc && !objects.FindMemoryContext(hdc) && !objects.FindSurfaceContext(hdc)) return nullptr;
  return objects.AddContext(win32::gdi::MemoryContext{objects.DefaultBitmap()});
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  win32::gdi::Objects& objects = win32::gdi::ProcessObjects();
  win32::gdi::MemoryContext* context = objects.FindMemoryContext(hdc);
  win32::gdi::Bitmap* bitmap = objects.FindBitmap(h);
  // Only bitmaps go into memory contexts here, and a bitmap into one context at a time.
  if (!context || !bitmap || (bitmap->selectedInto && bitmap->selectedInto != hdc)) {
    return nullptr;
  }
  const HBITMAP previous = context->selected;
  if (win32::gdi::Bitmap* old = objects.FindBitmap(previous)) old->selectedInto = nullptr;
  const auto handle = reinterpret_cast<HBITMAP>(h);
  if (handle != objects.DefaultBitmap()) bitmap->selectedInto = hdc;
  context->selected = handle;
  return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  win32::gdi::Objects& objects = win32::gdi::ProcessObjects();
  // Surface contexts belong to their surface and go with ReleaseDC.
  const win32::gdi::MemoryContext* context = objects.FindMemoryContext(hdc);
  if (!context) return FALSE;
  if (win32::gdi::Bitmap* bitmap = objects.FindBitmap(context->selected)) {
    bitmap->selectedInto = nullptr;
  }
  objects.Remove(hdc);
  return TRUE;
}
