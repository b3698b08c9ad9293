// BitBlt with SRCCOPY between any two contexts that have 24- or 32-bit pixels,
// clipped to both. The fourth byte of a 32-bit destination is written 0.
#include <algorithm>
#include <cstring>
#include <vector>

#include "win32/gdi_objects.h"

namespace {

struct Span {
  long long destination;
  long long source;
  long long length;
};

// Clips one axis of the copy to both planes; the length is 0 or more.
Span Clip(long long destination, long long source, long long length, long long destinationSize,
          long long sourceSize) {
  if (destination < 0) {
    source -= destination;
    length += destination;
    destination = 0;
  }
  if (source < 0) {
    destination -= source;
    length += source;
    source = 0;
  }
  length = std::min({length, destinationSize - destination, sourceSize - source});
  return {destination, source, std::max(length, 0LL)};
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  win32::gdi::Objects& objects = win32::gdi::ProcessObjects();
  const auto destination = objects.PlaneOf(hdc);
  const auto source = objects.PlaneOf(hdcSrc);
  if (rop != SRCCOPY || !destination || !source) return FALSE;

  const Span columns = Clip(x, x1, cx, destination->width, source->width);
  const Span rows = Clip(y, y1, cy, destination->height, source->height);
  const auto width = static_cast<int>(columns.length);
  const auto height = static_cast<int>(rows.length);

  const int fromBytes = source->bytesPerPixel, toBytes = destination->bytesPerPixel;
  auto copyRow = [&](const std::uint8_t* from, std::uint8_t* to, int fromStep) {
    for (int column = 0; column < width; ++column) {
      std::uint8_t* pixel = to + column * toBytes;
      std::memcpy(pixel, from + column * fromStep, 3);
      if (toBytes == 4) pixel[3] = 0;
    }
  };
  auto sourceRow = [&](int row) {
    return source->Row(static_cast<int>(rows.source) + row) + columns.source * fromBytes;
  };
  auto destinationRow = [&](int row) {
    return destination->Row(static_cast<int>(rows.destination) + row) +
           columns.destination * toBytes;
  };
  if (source->bits != destination->bits) {
    for (int row = 0; row < height; ++row) copyRow(sourceRow(row), destinationRow(row), fromBytes);
    return TRUE;
  }
  // A context copied onto itself goes through a copy, so it reads only the old pixels.
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* from = sourceRow(row);
    std::uint8_t* to = bgr.data() + static_cast<std::size_t>(row) * width * 3;
    for (int column = 0; column < width; ++column) {
      std::memcpy(to + column * 3, from + column * fromBytes, 3);
    }
  }
  for (int row = 0; row < height; ++row) {
    copyRow(bgr.data() + static_cast<std::size_t>(row) * width * 3, destinationRow(row), 3);
  }
  return TRUE;
}
