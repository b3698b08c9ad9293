// What a message box on a display looks like: the text on white, lines broken
// where the text breaks them, above a grey band with the OK button at its
// right, the default button's blue frame round it.
#pragma once

#include "win32/text_font.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace win32 {

struct MessageBoxPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // X8R8G8B8, top row first, tightly packed
  // The OK button, in the box's client coordinates.
  int buttonX = 0;
  int buttonY = 0;
  int buttonWidth = 0;
  int buttonHeight = 0;

  bool OnButton(int x, int y) const {
    return x >= buttonX && x < buttonX + buttonWidth && y >= buttonY && y < buttonY + buttonHeight;
  }
};

MessageBoxPicture DrawMessageBox(TextFont& font, std::string_view textUtf8);

}  // namespace win32
