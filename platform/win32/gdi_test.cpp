// DIB sections, memory contexts, surface contexts and BitBlt between them.
#include <windows.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "win32/surface_dc.h"

namespace {

// A small surface whose every channel of every pixel differs, so that a flip, a
// shift or a red-blue swap shows at once. Memory order B, G, R, X; top row first;
// rows padded beyond the pixels to catch a pitch ignored.
struct TestSurface {
  static constexpr int kWidth = 5;
  static constexpr int kHeight = 3;
  // 20 bytes of pixels and 12 of padding make 32 bytes a row.
  static constexpr int kPitch = kWidth * 4 + 12;

  // The three channels keep to separate ranges, so a swapped channel cannot pass for the right
  // one: red runs from 1 to 43, green from 100 to 124 and blue from 200 to 244.
  static std::uint8_t Red(int x, int y) { return static_cast<std::uint8_t>(10 * x + y + 1); }
  static std::uint8_t Green(int x, int y) { return static_cast<std::uint8_t>(100 + 10 * y + x); }
  static std::uint8_t Blue(int x, int y) { return static_cast<std::uint8_t>(200 + x + 20 * y); }

  // The padding keeps 0xEE (238), a value none of the three channel formulas gives, so a read from
  // the padding fails the comparison.
  TestSurface() : bytes(kPitch * kHeight, 0xEE) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t* p = bytes.data() + y * kPitch + 4 * x;
        p[0] = Blue(x, y);
        p[1] = Green(x, y);
        p[2] = Red(x, y);
        // Not zero, so a 0 in the fourth byte of a 32-bit copy must have been written by BitBlt.
        p[3] = 0xFF;
      }
    }
    // The context keeps the address of bytes, so the vector must not be resized while dc lives.
    dc = win32::CreateSurfaceDC({bytes.data(), kWidth, kHeight, kPitch});
  }
  // The destructor body runs before bytes is freed, so the context is gone before its pixels are.
  ~TestSurface() { win32::DeleteSurfaceDC(dc); }

  std::vector<std::uint8_t> bytes;
  HDC dc = nullptr;
};

// A negative height asks for top-down rows. biSizeImage stays 0 here, so the sizes the tests read
// back are worked out by CreateDIBSection.
BITMAPINFO Describe(LONG width, LONG height, WORD bitCount) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Copies the surface into the bitmap the way the program's capture does.
void Capture(HDC surfaceDc, HBITMAP bitmap, int width, int height) {
  HDC memory = CreateCompatibleDC(surfaceDc);
  // A failed ASSERT only returns from this helper; the calling test carries on.
  ASSERT_NE(memory, nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(BitBlt(memory, 0, 0, width, height, surfaceDc, 0, 0, SRCCOPY), TRUE);
  // Selecting the old bitmap again hands back the DIB section and marks it as free, so the caller
  // can delete it.
  EXPECT_EQ(SelectObject(memory, previous), reinterpret_cast<HGDIOBJ>(bitmap));
  EXPECT_EQ(DeleteDC(memory), TRUE);
}

TEST(BitBlt, IntoA24BitDibGivesBottomUpBlueGreenRedRowsPaddedToFourBytes) {
  TestSurface surface;
  const BITMAPINFO info = Describe(5, 3, 24);
  void* bits = reinterpret_cast<void*>(1);
  HBITMAP bitmap = CreateDIBSection(surface.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bits, nullptr);
  Capture(surface.dc, bitmap, 5, 3);

  constexpr int kStride = 16;  // 15 bytes of pixels, rounded up to a multiple of 4
  const auto* rows = static_cast<const std::uint8_t*>(bits);
  for (int row = 0; row < 3; ++row) {
    // Stored row 0 holds surface row 2, and stored row 2 holds surface row 0.
    const int y = 2 - row;  // the first row stored is the bottom one
    for (int x = 0; x < 5; ++x) {
      const std::uint8_t* p = rows + row * kStride + 3 * x;
      EXPECT_EQ(p[0], TestSurface::Blue(x, y)) << x << "," << y;
      EXPECT_EQ(p[1], TestSurface::Green(x, y)) << x << "," << y;
      EXPECT_EQ(p[2], TestSurface::Red(x, y)) << x << "," << y;
    }
    // Byte 15 is the one padding byte of a row. The copy writes bytes 0 to 14, so this one keeps
    // the zero it was created with.
    EXPECT_EQ(rows[row * kStride + 15], 0) << "padding of row " << row;
  }

  DIBSECTION section{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmType, 0);
  EXPECT_EQ(section.dsBm.bmWidth, 5);
  EXPECT_EQ(section.dsBm.bmHeight, 3);
  EXPECT_EQ(section.dsBm.bmWidthBytes, kStride);
  EXPECT_EQ(section.dsBm.bmPlanes, 1);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
  // The pages move into the object table with the bitmap, so the address given out at creation
  // must still be the one reported.
  EXPECT_EQ(section.dsBm.bmBits, bits);
  EXPECT_EQ(section.dsBmih.biSize, 40u);
  EXPECT_EQ(section.dsBmih.biWidth, 5);
  EXPECT_EQ(section.dsBmih.biHeight, 3);
  EXPECT_EQ(section.dsBmih.biBitCount, 24);
  EXPECT_EQ(section.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
  // 16 bytes times 3 rows is 48, although the header passed in said 0.
  EXPECT_EQ(section.dsBmih.biSizeImage, static_cast<DWORD>(kStride * 3));
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

TEST(BitBlt, IntoATopDown32BitDibKeepsTheRowOrderAndZeroesTheFourthByte) {
  TestSurface surface;
  const BITMAPINFO info = Describe(5, -3, 32);
  void* bits = nullptr;
  // The context argument plays no part in making the bitmap, so null does as well as a surface
  // context.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  Capture(surface.dc, bitmap, 5, 3);
  const auto* rows = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Five pixels of 4 bytes make 20, already a multiple of 4, so these rows have no padding.
      const std::uint8_t* p = rows + y * 20 + 4 * x;
      EXPECT_EQ(p[0], TestSurface::Blue(x, y));
      EXPECT_EQ(p[1], TestSurface::Green(x, y));
      EXPECT_EQ(p[2], TestSurface::Red(x, y));
      EXPECT_EQ(p[3], 0);
    }
  }
  DIBSECTION section{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmHeight, 3);      // always positive here
  EXPECT_EQ(section.dsBmih.biHeight, -3);   // as created
  EXPECT_EQ(section.dsBmih.biSizeImage, 60u);
  DeleteObject(bitmap);
}

// Columns: the destination has 4 - 2 = 2 left and the source 5, so 2 are copied. Rows: the
// destination start of -1 moves to 0, which moves the source start to 1 and cuts the length to 99;
// the source then has 3 - 1 = 2 rows left, so 2 are copied.
TEST(BitBlt, ClipsToBothContexts) {
  TestSurface surface;
  const BITMAPINFO info = Describe(4, -4, 32);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Destination (2,-1) from source (0,0), 100 x 100: only destination columns 2..3
  // and rows 0..1 receive source columns 0..1 and rows 1..2.
  ASSERT_EQ(BitBlt(memory, 2, -1, 100, 100, surface.dc, 0, 0, SRCCOPY), TRUE);
  const auto* rows = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t* p = rows + y * 16 + 4 * x;
      // Pixels outside the clipped rectangle must still hold the zeros of a new DIB section.
      const bool copied = x >= 2 && y <= 1;
      EXPECT_EQ(p[2], copied ? TestSurface::Red(x - 2, y + 1) : 0) << x << "," << y;
      EXPECT_EQ(p[0], copied ? TestSurface::Blue(x - 2, y + 1) : 0) << x << "," << y;
    }
  }
  // Any raster operation but SRCCOPY is refused before a pixel is touched.
  EXPECT_EQ(BitBlt(memory, 0, 0, 4, 4, surface.dc, 0, 0, 0x00EE0086 /* SRCPAINT */), FALSE);
  // The context has to let go of the bitmap before DeleteObject will accept it.
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// Both contexts give the same bits pointer, which sends BitBlt through its temporary buffer.
// Clipping leaves 4 columns: source 0 to 3 go to destination 1 to 4.
TEST(BitBlt, OntoItselfReadsOnlyThePixelsFromBefore) {
  TestSurface surface;
  // One column right over an overlap: a copy done in place would smear column 0.
  ASSERT_EQ(BitBlt(surface.dc, 1, 0, TestSurface::kWidth, TestSurface::kHeight, surface.dc, 0, 0,
                   SRCCOPY),
            TRUE);
  for (int y = 0; y < TestSurface::kHeight; ++y) {
    for (int x = 0; x < TestSurface::kWidth; ++x) {
      const std::uint8_t* p = surface.bytes.data() + y * TestSurface::kPitch + 4 * x;
      // Column 0 lies outside the destination and keeps its own pixel; column 4 now holds what
      // column 3 held.
      const int from = x == 0 ? 0 : x - 1;
      EXPECT_EQ(p[0], TestSurface::Blue(from, y)) << x << "," << y;
      EXPECT_EQ(p[2], TestSurface::Red(from, y)) << x << "," << y;
    }
  }
}

TEST(CreateDIBSection, ZeroFilledAndPpvBitsMayBeNull) {
  const BITMAPINFO info = Describe(3, 2, 24);
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  // With no ppvBits, GetObjectA is the way to reach the pixels.
  DIBSECTION section{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
  // Three pixels take 9 bytes, rounded up to 12, so the two rows checked below come to 24 bytes.
  EXPECT_EQ(section.dsBm.bmWidthBytes, 12);
  const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 24), std::vector<std::uint8_t>(24, 0));
  DeleteObject(bitmap);
}

// Each case spoils one property of an otherwise acceptable request, except the huge one, which is
// well formed but far over the size limit. Its byte count still fits in 64 bits, so the limit
// check sees the true product and not a wrapped one.
TEST(CreateDIBSection, RefusesWhatItDoesNotMake) {
  struct Case {
    const char* what;
    BITMAPINFO info;
    UINT usage;
  };
  BITMAPINFO compressed = Describe(4, 4, 24);
  compressed.bmiHeader.biCompression = 1;  // BI_RLE8
  BITMAPINFO shortHeader = Describe(4, 4, 24);
  // Smaller than the 40 bytes of a BITMAPINFOHEADER.
  shortHeader.bmiHeader.biSize = 12;
  BITMAPINFO twoPlanes = Describe(4, 4, 24);
  twoPlanes.bmiHeader.biPlanes = 2;
  const Case cases[] = {
      {"8 bits", Describe(4, 4, 8), DIB_RGB_COLORS},
      {"zero width", Describe(0, 4, 24), DIB_RGB_COLORS},
      {"negative width", Describe(-4, 4, 24), DIB_RGB_COLORS},
      {"zero height", Describe(4, 0, 24), DIB_RGB_COLORS},
      {"huge", Describe(0x7FFFFFFF, 0x7FFFFFFF, 32), DIB_RGB_COLORS},
      {"compressed", compressed, DIB_RGB_COLORS},
      {"short header", shortHeader, DIB_RGB_COLORS},
      {"two planes", twoPlanes, DIB_RGB_COLORS},
      {"palette indices", Describe(4, 4, 24), 1},
  };
  for (const Case& c : cases) {
    // Starts non-null, so the null expected below proves that a refused call clears the output.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &c.info, c.usage, &bits, nullptr, 0), nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
  // A null description must be refused before its header is read, and a null ppvBits must not be
  // written to.
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(GetObjectA, ASmallerBufferGetsOnlyTheBitmap) {
  const BITMAPINFO info = Describe(6, 2, 24);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A null buffer asks for the size needed, whatever count is passed.
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
  DIBSECTION section{};
  // DIBSECTION begins with a BITMAP, so the short answer can be read through dsBm, while the 0xCC
  // fill shows whether anything behind it was written.
  std::memset(&section, 0xCC, sizeof section);
  ASSERT_EQ(GetObjectA(bitmap, sizeof(BITMAP), &section), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(section.dsBm.bmWidth, 6);
  // 6 pixels of 3 bytes make 18, rounded up to 20.
  EXPECT_EQ(section.dsBm.bmWidthBytes, 20);
  EXPECT_EQ(section.dsBm.bmBits, bits);
  EXPECT_EQ(section.dsBmih.biSize, 0xCCCCCCCCu) << "written past the BITMAP";
  // One byte short of a BITMAP gives 0, not a partial copy.
  EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP) - 1, &section), 0);
  DeleteObject(bitmap);
}

TEST(GdiHandles, WrongAndDeletedHandlesFailCleanly) {
  const BITMAPINFO info = Describe(2, 2, 24);
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_EQ(DeleteObject(bitmap), TRUE);
  ASSERT_EQ(DeleteDC(memory), TRUE);

  DIBSECTION section{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), 0);
  EXPECT_EQ(DeleteObject(bitmap), FALSE);
  EXPECT_EQ(DeleteDC(memory), FALSE);
  EXPECT_EQ(SelectObject(memory, bitmap), nullptr);
  EXPECT_EQ(BitBlt(memory, 0, 0, 1, 1, memory, 0, 0, SRCCOPY), FALSE);
  // A null context stands for the screen, but a deleted one is not treated as null.
  EXPECT_EQ(CreateCompatibleDC(memory), nullptr);

  // A real address that is no handle: the table only compares its number and does not follow it.
  const auto junk = reinterpret_cast<HDC>(&section);
  EXPECT_EQ(GetObjectA(junk, sizeof section, &section), 0);
  EXPECT_EQ(DeleteDC(junk), FALSE);
  EXPECT_EQ(SelectObject(junk, nullptr), nullptr);
  EXPECT_EQ(DeleteObject(nullptr), FALSE);
}

TEST(SelectObject, AMemoryContextStartsWithTheOneByOneDefaultBitmap) {
  const BITMAPINFO info = Describe(2, 2, 24);
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC first = CreateCompatibleDC(nullptr);
  // The new context takes nothing over from first; it too starts on the default bitmap.
  HDC second = CreateCompatibleDC(first);
  HGDIOBJ original = SelectObject(first, bitmap);
  ASSERT_NE(original, nullptr);
  BITMAP described{};
  ASSERT_EQ(GetObjectA(original, sizeof described, &described), static_cast<int>(sizeof described));
  EXPECT_EQ(described.bmWidth, 1);
  EXPECT_EQ(described.bmHeight, 1);
  EXPECT_EQ(described.bmBitsPixel, 1);
  EXPECT_EQ(described.bmBits, nullptr);

  // A bitmap goes into one context at a time, and cannot be deleted while there.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  EXPECT_EQ(DeleteObject(bitmap), FALSE);
  // Selecting the bitmap its context already holds is allowed and returns that same bitmap as the
  // previous one.
  EXPECT_EQ(SelectObject(first, bitmap), reinterpret_cast<HGDIOBJ>(bitmap));
  EXPECT_EQ(SelectObject(first, original), reinterpret_cast<HGDIOBJ>(bitmap));
  // Once first has let go of the bitmap, second may take it.
  EXPECT_NE(SelectObject(second, bitmap), nullptr);
  // Deleting the context lets go of its bitmap.
  EXPECT_EQ(DeleteDC(second), TRUE);
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
  // The default bitmap is a stock object: it survives DeleteObject.
  EXPECT_EQ(DeleteObject(original), TRUE);
  // The handle still describes the bitmap, so the TRUE above did not mean removal.
  EXPECT_EQ(GetObjectA(original, sizeof described, &described), static_cast<int>(sizeof described));
  EXPECT_EQ(DeleteDC(first), TRUE);
}

TEST(SurfaceDC, BelongsToItsSurface) {
  // Two rows of two 4-byte pixels: a pitch of 8 and 16 bytes in all.
  std::vector<std::uint8_t> pixels(16);
  HDC dc = win32::CreateSurfaceDC({pixels.data(), 2, 2, 8});
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(DeleteDC(dc), FALSE);  // ReleaseDC on the surface is what ends it
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), nullptr);
  win32::DeleteSurfaceDC(dc);
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(BitBlt(memory, 0, 0, 1, 1, dc, 0, 0, SRCCOPY), FALSE);
  DeleteDC(memory);
  // A pitch of 8 bytes holds 8 / 4 = 2 pixels, fewer than the width of 3.
  EXPECT_EQ(win32::CreateSurfaceDC({pixels.data(), 3, 2, 8}), nullptr) << "pitch too small";
  EXPECT_EQ(win32::CreateSurfaceDC({nullptr, 2, 2, 8}), nullptr);
}

}  // namespace
