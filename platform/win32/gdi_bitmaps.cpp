// DIB sections and the bitmap calls: CreateDIBSection, GetObjectA, DeleteObject.
#include <cstring>
#include <new>

#include "win32/gdi_objects.h"
#include "win32/stock_objects.h"

namespace {

// Bigger bitmaps than this are refused before any allocation.
constexpr std::uint64_t kMaxDibBytes = std::uint64_t{1} << 30;

BITMAP DescribeBitmap(win32::gdi::Bitmap& bitmap) {
  const BITMAPINFOHEADER& h = bitmap.header;
  return {.bmType = 0,
          .bmWidth = h.biWidth,
          .bmHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight,
          .bmWidthBytes = bitmap.strideBytes,
          .bmPlanes = 1,
          .bmBitsPixel = h.biBitCount,
          .bmBits = bitmap.IsDibSection() ? bitmap.bits.data() : nullptr};
}

}  // namespace

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || usage != DIB_RGB_COLORS || hSection) return nullptr;
  const BITMAPINFOHEADER& asked = pbmi->bmiHeader;
  if (asked.biSize < sizeof(BITMAPINFOHEADER) || asked.biWidth <= 0 || asked.biHeight == 0 ||
      asked.biPlanes != 1 || (asked.biBitCount != 24 && asked.biBitCount != 32) ||
      asked.biCompression != BI_RGB) {
    return nullptr;
  }
  const std::uint64_t rows = asked.biHeight < 0 ? -std::int64_t{asked.biHeight} : asked.biHeight;
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(asked.biWidth)} *
                                    asked.biBitCount + 31) / 32 * 4;
  if (stride * rows > kMaxDibBytes) return nullptr;

  win32::gdi::Bitmap bitmap;
  bitmap.header = asked;
  bitmap.header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap.header.biSizeImage = static_cast<DWORD>(stride * rows);
  bitmap.strideBytes = static_cast<int>(stride);
  try {
    // Faulted in at once: a DIB section is made to be drawn into.
    bitmap.bits = platform::PageMemory(stride * rows, platform::PageMemory::Touch::Now);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  void* bits = bitmap.bits.data();  // the pages move with it, unchanged
  const HBITMAP handle = win32::gdi::ProcessObjects().AddBitmap(std::move(bitmap));
  if (ppvBits) *ppvBits = bits;
  return handle;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  win32::gdi::Bitmap* bitmap = win32::gdi::ProcessObjects().FindBitmap(h);
  if (!bitmap) return 0;
  const int fullSize = bitmap->IsDibSection() ? sizeof(DIBSECTION) : sizeof(BITMAP);
  if (!pv) return fullSize;
  if (c >= static_cast<int>(sizeof(DIBSECTION)) && bitmap->IsDibSection()) {
    DIBSECTION section{};
    section.dsBm = DescribeBitmap(*bitmap);
    section.dsBmih = bitmap->header;
    std::memcpy(pv, &section, sizeof section);
    return sizeof section;
  }
  if (c >= static_cast<int>(sizeof(BITMAP))) {
    const BITMAP described = DescribeBitmap(*bitmap);
    std::memcpy(pv, &described, sizeof described);
    return sizeof described;
  }
  return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  win32::gdi::Objects& objects = win32::gdi::ProcessObjects();
  // Stock objects are never deleted; the call succeeds and does nothing.
  if (win32::IsStockObject(ho) || ho == reinterpret_cast<HGDIOBJ>(objects.DefaultBitmap())) {
    return TRUE;
  }
  const win32::gdi::Bitmap* bitmap = objects.FindBitmap(ho);
  // A bitmap still selected into a context stays, as the context draws on it.
  if (!bitmap || bitmap->selectedInto) return FALSE;
  objects.Remove(ho);
  return TRUE;
}
