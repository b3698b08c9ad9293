// The message box's font: fontconfig's sans-serif for Japanese text, with its
// fallbacks for characters the first font lacks, drawn by FreeType in grey
// levels. Left to right, one glyph per character, no shaping: what the
// platform's messages need.
#pragma once

#include "win32/canvas_frame.h"
#include "win32/font_library.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// UTF-8 to code points; a malformed sequence gives U+FFFD and decoding goes on.
std::u32string DecodeUtf8(std::string_view text);

class TextFont {
 public:
  // Loads the libraries and the fonts at this pixel size; null when there is
  // no font at all.
  static std::unique_ptr<TextFont> Open(int pixelSize);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  int Ascent() const { return ascent_; }
  int LineHeight() const { return lineHeight_; }
  // Whether some font has a glyph for the character.
  bool Covers(char32_t character);
  // The width of the text in pixels.
  int Width(std::u32string_view text);
  // Draws the text with its baseline at y, blending the colour (0xRRGGBB) in
  // by each glyph's coverage; clipped to the frame.
  void Draw(std::u32string_view text, const CanvasFrame& frame, int x, int y,
            std::uint32_t colour);

 private:
  explicit TextFont(std::unique_ptr<FontLibrary> library) : fonts_(std::move(library)) {}
  // The face that draws the character (the first font's when none has it), or null.
  FT_Face FaceFor(char32_t character);
  FT_Face FaceAt(int index);

  std::unique_ptr<FontLibrary> fonts_;
  FcConfig* config_ = nullptr;
  FcFontSet* candidates_ = nullptr;  // in fontconfig's order of preference
  FT_Library freetype_ = nullptr;
  std::vector<FT_Face> faces_;       // opened on first use, null until then
  std::map<char32_t, int> chosen_;   // character -> candidate index
  int pixelSize_ = 0;
  int ascent_ = 0;
  int lineHeight_ = 0;
};

}  // namespace win32
