// The stock GDI objects GetStockObject hands out: the six stock brushes. They
// are never deleted; DeleteObject and SelectObject can recognise them here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace win32 {

// The colour (0x00BBGGRR) of a stock brush, nullopt for the hollow brush and for
// any handle that is not a stock object.
std::optional<std::uint32_t> StockBrushColour(HGDIOBJ object);
bool IsStockObject(HGDIOBJ object);

}  // namespace win32
