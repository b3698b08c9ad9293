/*
 * Lays out and paints a message box into a pixel array. The text is split into lines and measured
 * with the font first, because the box's size and the button's place follow from those measures.
 * Painting then goes from back to front: white ground, band, button frame, button face and finally
 * the text. The button rectangle stays in the result, where OnButton tests points against it.
 */
#include "win32/message_box_picture.h"

#include <algorithm>
#include <string>

namespace win32 {
namespace {

constexpr std::uint32_t kTextArea = 0xFFFFFF;
constexpr std::uint32_t kBand = 0xF0F0F0;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kButtonFace = 0xE1E1E1;
constexpr std::uint32_t kDefaultFrame = 0x0078D7;
// Space in pixels round the text; half of it stays free to the right of the button.
constexpr int kMargin = 24;
constexpr int kSmallestWidth = 180;

// Starts with one line, so an empty text still takes up a line's height. Carriage returns are
// dropped, which makes "\r\n" break once, and a newline at the end adds an empty line.
std::vector<std::u32string> LinesOf(std::string_view textUtf8) {
  std::vector<std::u32string> lines(1);
  for (const char32_t c : DecodeUtf8(textUtf8)) {
    if (c == U'\n') {
      lines.emplace_back();
    } else if (c != U'\r') {
      lines.back() += c;
    }
  }
  return lines;
}

// Does not clip: the rectangle must lie within the box, or the fill runs into other rows or past
// the pixels.
void Fill(MessageBoxPicture& box, int x, int y, int width, int height, std::uint32_t colour) {
  for (int row = y; row < y + height; ++row) {
    std::fill_n(box.pixels.begin() + static_cast<std::ptrdiff_t>(row) * box.width + x, width,
                colour);
  }
}

}  // namespace

MessageBoxPicture DrawMessageBox(TextFont& font, std::string_view textUtf8) {
  const std::vector<std::u32string> lines = LinesOf(textUtf8);
  const std::u32string ok = U"OK";
  const int line = font.LineHeight();
  int textWidth = 0;
  for (const auto& text : lines) textWidth = std::max(textWidth, font.Width(text));

  MessageBoxPicture box;
  box.buttonWidth = std::max(75, font.Width(ok) + 2 * line);
  box.buttonHeight = line + line / 2;
  const int band = box.buttonHeight + line;
  const int textHeight = static_cast<int>(lines.size()) * line;
  box.width = std::max({kSmallestWidth, textWidth + 2 * kMargin, box.buttonWidth + 2 * kMargin});
  box.height = textHeight + 2 * kMargin + band;
  box.buttonX = box.width - kMargin / 2 - box.buttonWidth;
  box.buttonY = box.height - band + (band - box.buttonHeight) / 2;
  box.pixels.assign(static_cast<std::size_t>(box.width) * box.height, kTextArea);

  Fill(box, 0, box.height - band, box.width, band, kBand);
  Fill(box, box.buttonX, box.buttonY, box.buttonWidth, box.buttonHeight, kDefaultFrame);
  // One pixel smaller on each side, which leaves the fill before it visible as the frame.
  Fill(box, box.buttonX + 1, box.buttonY + 1, box.buttonWidth - 2, box.buttonHeight - 2,
       kButtonFace);

  // Points into the box's pixels, so they must not be resized while it is in use.
  const CanvasFrame frame{box.pixels.data(), box.width, box.height, box.width * 4};
  int baseline = kMargin + font.Ascent();
  for (const auto& text : lines) {
    font.Draw(text, frame, kMargin, baseline, kText);
    baseline += line;
  }
  const int okBaseline = box.buttonY + (box.buttonHeight - line) / 2 + font.Ascent();
  font.Draw(ok, frame, box.buttonX + (box.buttonWidth - font.Width(ok)) / 2, okBaseline, kText);
  return box;
}

}  // namespace win32
