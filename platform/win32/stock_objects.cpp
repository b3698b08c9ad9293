#include "win32/stock_objects.h"

#include <algorithm>
#include <array>

namespace win32 {
namespace {

struct StockObject {
  int number;
};

// Their addresses are the handles, so no other object can share one.
constexpr std::array<StockObject, 6> kStockObjects = {{{0}, {1}, {2}, {3}, {4}, {5}}};

}  // namespace

bool IsStockObject(HGDIOBJ object) {
  return std::any_of(kStockObjects.begin(), kStockObjects.end(),
                     [&](const StockObject& stock) { return object == &stock; });
}

}  // namespace win32

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= win32::kStockObjects.size()) return nullptr;
  return const_cast<win32::StockObject*>(&win32::kStockObjects[static_cast<std::size_t>(i)]);
}
