#include "win32/stock_objects.h"

#include <array>

namespace win32 {
namespace {

struct StockBrush {
  bool hollow;
  std::uint32_t colour;  // 0x00BBGGRR
};

// Indexed by the stock object number: WHITE_BRUSH 0 ... BLACK_BRUSH 4, NULL_BRUSH 5.
// Their addresses are the handles, so no other object can share one.
constexpr std::array<StockBrush, 6> kStockBrushes = {{
    {false, 0xFFFFFF},
    {false, 0xC0C0C0},
    {false, 0x808080},
    {false, 0x404040},
    {false, 0x000000},
    {true, 0},
}};

const StockBrush* AsStockBrush(HGDIOBJ object) {
  for (const StockBrush& brush : kStockBrushes) {
    if (object == &brush) return &brush;
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint32_t> StockBrushColour(HGDIOBJ object) {
  const StockBrush* brush = AsStockBrush(object);
  if (brush == nullptr || brush->hollow) return std::nullopt;
  return brush->colour;
}

bool IsStockObject(HGDIOBJ object) { return AsStockBrush(object) != nullptr; }

}  // namespace win32

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= win32::kStockBrushes.size()) return nullptr;
  return const_cast<win32::StockBrush*>(&win32::kStockBrushes[static_cast<std::size_t>(i)]);
}
