/*
 * Gives the tests a plain window, a temporary directory and 24-bit bitmap files to write and read.
 * WriteBmp24 and ReadBmp24 share one layout, a 54-byte header and then padded rows stored bottom
 * up, so pictures are handled with row 0 at the top on both sides. Errors in a file that is read
 * are reported as test failures, and an empty Bitmap is returned.
 */
#include "tests/program_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace harness {

HWND CreatePlainWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "CLASS_Test";
  RegisterClassExA(&wc);
  RECT rc = {0, 0, 256, 256};
  // Widens the rectangle by the frame and caption, so that the client area itself is 256 x 256.
  AdjustWindowRectEx(&rc, WS_VISIBLE | WS_CAPTION, FALSE, 0);
  return CreateWindowExA(0, "CLASS_Test", "Test", WS_VISIBLE | WS_CAPTION, CW_USEDEFAULT,
                         CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                         nullptr, nullptr);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kalvetta-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code doesn't throw on a file system error, which matters in a
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

static void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // Lowest byte first: 310 in four bytes is written as 36 01 00 00 in hex.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void WriteBmp24(const std::string& path, int width, int height,
                const std::function<Rgb(int, int)>& colourAt) {
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
  const std::uint32_t stride = (3 * width + 3) & ~3u;
  const std::uint32_t size = stride * height;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + size, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, width, 4);
  PutLe(out, height, 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, size, 4);
  for (int i = 0; i < 4; ++i) PutLe(out, 0, 4);
  // A positive height means that the bottom row is stored first.
  for (int y = height - 1; y >= 0; --y) {
    std::size_t rowStart = out.size();
    for (int x = 0; x < width; ++x) {
      Rgb c = colourAt(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    while (out.size() - rowStart < stride) out.push_back(0);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                              static_cast<std::streamsize>(out.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

static std::uint32_t GetLe(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return v;
}

Bitmap ReadBmp24(const std::string& path) {
  Bitmap bmp;
  std::vector<std::uint8_t> b = ReadBytes(path);
  if (b.size() < 54) {
    // ASSERT can't be used in a function that returns a value, so the failure is recorded and the
    // function returns by hand.
    ADD_FAILURE() << path << " is too short for a bitmap: " << b.size() << " bytes";
    return bmp;
  }
  bmp.width = static_cast<int>(GetLe(b, 18, 4));
  bmp.height = static_cast<int>(GetLe(b, 22, 4));
  const std::size_t stride = (3 * static_cast<std::size_t>(bmp.width) + 3) & ~std::size_t{3};
  EXPECT_EQ(b.size(), 54 + stride * bmp.height);
  EXPECT_EQ(GetLe(b, 28, 2), 24u);
  // EXPECT doesn't stop the function, so the size is tested again here; otherwise the loops could
  // index past the end.
  if (b.size() != 54 + stride * bmp.height) return Bitmap{};
  for (int y = 0; y < bmp.height; ++y) {
    const std::size_t row = 54 + (bmp.height - 1 - y) * stride;
    for (int x = 0; x < bmp.width; ++x) {
      const std::size_t at = row + 3 * x;
      bmp.pixels.push_back(Rgb{b[at + 2], b[at + 1], b[at]});
    }
  }
  return bmp;
}

}  // namespace harness
