// The stock GDI objects GetStockObject hands out: the six stock brushes, WHITE_BRUSH (0)
// to NULL_BRUSH (5). Nothing paints with them here; they are handles that are
// never deleted, which DeleteObject and SelectObject recognise.
#pragma once

#include <windows.h>

namespace win32 {

bool IsStockObject(HGDIOBJ object);

}  // namespace win32
