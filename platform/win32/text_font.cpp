/*
 * Finds fonts through fontconfig, renders glyphs with FreeType and blends them into a 32-bit
 * canvas. Open builds a sorted candidate list and opens its first font. Width and Draw then ask
 * for a face per character: Covers picks the first candidate that has the character and can be
 * opened, and remembers the choice, while FaceAt opens font files on demand. Loading a character
 * overwrites the face's single glyph slot, so each glyph is used before the next is loaded.
 */
#include "win32/text_font.h"

#include <algorithm>

namespace win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Grey levels 0..255 blended over one 0xRRGGBB pixel.
std::uint32_t Blend(std::uint32_t under, std::uint32_t colour, unsigned coverage) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned a = (under >> shift) & 0xFF;
    const unsigned b = (colour >> shift) & 0xFF;
    // Adding 127 rounds to the nearest level. With 200 under, 0 over and coverage 100, (31000 +
    // 127) / 255 gives 122, where plain division would give 121. The top byte of the result stays
    // 0.
    out |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Length stays 0 for bytes that cannot start a sequence: continuation bytes, 0xC0 and 0xC1,
    // and 0xF5 upwards.
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      value = lead & 0x07;
    }
    // Checking the length first keeps a sequence cut off at the end of the text from being read
    // past it.
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length indexes the smallest value that needs that many bytes. E0 80 80 decodes to 0,
    // below 0x800, and is rejected as overlong.
    valid = valid && value >= kSmallest[length] && value <= 0x10FFFF &&
            !(value >= 0xD800 && value <= 0xDFFF);
    out += valid ? value : kReplacement;
    // After a malformed lead only one byte is skipped, so E3 81 41 gives two replacements and then
    // 'A'.
    i += valid ? length : 1;
  }
  return out;
}

std::unique_ptr<TextFont> TextFont::Open(int pixelSize) {
  std::unique_ptr<FontLibrary> library = FontLibrary::Load();
  if (!library) return nullptr;
  // Each resource is stored in the object as soon as it is acquired, so the destructor cleans up
  // after any early return below.
  std::unique_ptr<TextFont> font(new TextFont(std::move(library)));
  const FontLibrary& fc = *font->fonts_;
  font->pixelSize_ = pixelSize;
  font->config_ = fc.InitLoadConfigAndFonts();
  if (font->config_ == nullptr) return nullptr;
  FcPattern* pattern = fc.NameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  if (pattern == nullptr) return nullptr;
  // Both substitutions must come before the sort, since fontconfig matches against the completed
  // pattern.
  fc.ConfigSubstitute(font->config_, pattern, FcMatchPattern);
  fc.DefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcTrue trims fonts that add no characters beyond those of the fonts before them.
  font->candidates_ = fc.FontSort(font->config_, pattern, FcTrue, nullptr, &result);
  fc.PatternDestroy(pattern);
  if (font->candidates_ == nullptr || font->candidates_->nfont == 0) return nullptr;
  font->faces_.assign(static_cast<std::size_t>(font->candidates_->nfont), nullptr);
  if (fc.InitFreeType(&font->freetype_) != 0) return nullptr;
  // The first font must open, because it supplies the line metrics and is the fallback for
  // characters that no candidate covers.
  const FT_Face first = font->FaceAt(0);
  if (first == nullptr) return nullptr;
  // FreeType metrics are in 1/64 pixel and are rounded up here: 912, or 14.25 pixels, becomes 15.
  font->ascent_ = static_cast<int>((first->size->metrics.ascender + 63) >> 6);
  font->lineHeight_ = static_cast<int>((first->size->metrics.height + 63) >> 6);
  return font;
}

// Faces go before the FreeType library that owns them. The function table is a member, so it
// outlives this body.
TextFont::~TextFont() {
  for (FT_Face face : faces_) {
    if (face != nullptr) fonts_->DoneFace(face);
  }
  if (freetype_ != nullptr) fonts_->DoneFreeType(freetype_);
  if (candidates_ != nullptr) fonts_->FontSetDestroy(candidates_);
  if (config_ != nullptr) fonts_->ConfigDestroy(config_);
}

// The reference writes straight into the cache. A failed open leaves null there, so a later call
// tries again.
FT_Face TextFont::FaceAt(int index) {
  FT_Face& face = faces_[static_cast<std::size_t>(index)];
  if (face != nullptr) return face;
  FcPattern* candidate = candidates_->fonts[index];
  FcChar8* file = nullptr;
  int faceIndex = 0;
  if (fonts_->PatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  // The index selects a font within a collection file, and stays 0 when the pattern has none.
  fonts_->PatternGetInteger(candidate, FC_INDEX, 0, &faceIndex);
  if (fonts_->NewFace(freetype_, reinterpret_cast<const char*>(file), faceIndex, &face) != 0) {
    face = nullptr;
    return nullptr;
  }
  if (fonts_->SetPixelSizes(face, 0, static_cast<FT_UInt>(pixelSize_)) != 0) {
    fonts_->DoneFace(face);
    // Null keeps the destructor from releasing this face a second time.
    face = nullptr;
  }
  return face;
}

bool TextFont::Covers(char32_t character) {
  const auto found = chosen_.find(character);
  if (found != chosen_.end()) return found->second >= 0;
  int chosen = -1;
  for (int i = 0; i < candidates_->nfont && chosen < 0; ++i) {
    FcCharSet* characters = nullptr;
    if (fonts_->PatternGetCharSet(candidates_->fonts[i], FC_CHARSET, 0, &characters) ==
            FcResultMatch &&
        fonts_->CharSetHasChar(characters, character) && FaceAt(i) != nullptr) {
      chosen = i;
    }
  }
  // A miss is stored as -1, so an uncovered character does not search all the fonts again.
  chosen_[character] = chosen;
  return chosen >= 0;
}

FT_Face TextFont::FaceFor(char32_t character) {
  // A character no font has is drawn as the first font's missing-glyph box.
  return Covers(character) ? FaceAt(chosen_[character]) : FaceAt(0);
}

int TextFont::Width(std::u32string_view text) {
  int width = 0;
  for (const char32_t character : text) {
    const FT_Face face = FaceFor(character);
    if (face != nullptr && fonts_->LoadChar(face, character, FT_LOAD_DEFAULT) == 0) {
      // Rounds each advance to a whole pixel, as Draw does, so 544 (8.5 pixels) counts as 9.
      width += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
  }
  return width;
}

void TextFont::Draw(std::u32string_view text, const CanvasFrame& frame, int x, int y,
                    std::uint32_t colour) {
  for (const char32_t character : text) {
    const FT_Face face = FaceFor(character);
    if (face == nullptr || fonts_->LoadChar(face, character, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    // Only in this format is each byte of the bitmap one pixel's coverage. For other formats the
    // pen still advances.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const int left = x + glyph->bitmap_left;
      const int top = y - glyph->bitmap_top;
      for (int row = std::max(0, -top); row < static_cast<int>(bitmap.rows); ++row) {
        const int py = top + row;
        if (py >= frame.height) break;
        const unsigned char* coverage = bitmap.buffer + row * bitmap.pitch;
        // The pitch is in bytes and the pointer steps in 4-byte pixels, hence the division.
        std::uint32_t* line = frame.pixels + static_cast<std::ptrdiff_t>(py) * frame.pitchBytes / 4;
        for (int column = std::max(0, -left); column < static_cast<int>(bitmap.width); ++column) {
          const int px = left + column;
          if (px >= frame.width) break;
          if (coverage[column] != 0) line[px] = Blend(line[px], colour, coverage[column]);
        }
      }
    }
    x += static_cast<int>((glyph->advance.x + 32) >> 6);
  }
}

}  // namespace win32
