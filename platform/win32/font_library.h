// fontconfig and FreeType, opened at run time: only a message box on a display
// draws text, so a headless run (and a run that shows no box) never loads them.
// The tables hold exactly the functions the box's font calls.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace win32 {

class FontLibrary {
 public:
  // Opens libfontconfig.so.1 and libfreetype.so.6; null when either or any of
  // their functions is missing.
  static std::unique_ptr<FontLibrary> Load();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
  decltype(&::FcConfigDestroy) ConfigDestroy = nullptr;
  decltype(&::FcNameParse) NameParse = nullptr;
  decltype(&::FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&::FcFontSort) FontSort = nullptr;
  decltype(&::FcFontSetDestroy) FontSetDestroy = nullptr;
  decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&::FcPatternGetString) PatternGetString = nullptr;
  decltype(&::FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&::FcPatternGetCharSet) PatternGetCharSet = nullptr;
  decltype(&::FcCharSetHasChar) CharSetHasChar = nullptr;
  decltype(&::FcCharSetDestroy) CharSetDestroy = nullptr;
  decltype(&::FT_Init_FreeType) InitFreeType = nullptr;
  decltype(&::FT_Done_FreeType) DoneFreeType = nullptr;
  decltype(&::FT_New_Face) NewFace = nullptr;
  decltype(&::FT_Done_Face) DoneFace = nullptr;
  decltype(&::FT_Set_Pixel_Sizes) SetPixelSizes = nullptr;
  decltype(&::FT_Load_Char) LoadChar = nullptr;

 private:
  FontLibrary(void* fontconfig, void* freetype) : fontconfig_(fontconfig), freetype_(freetype) {}
  bool Resolve();

  void* fontconfig_;  // from dlopen, closed by the destructor
  void* freetype_;
};

}  // namespace win32
