/*
 * Loads fontconfig and FreeType at run time and binds the functions needed from them to members of
 * one object. Load opens both libraries, builds the object and then calls Resolve; it returns the
 * object only when every symbol was bound, and null otherwise. The object holds both library
 * handles from construction on and closes them in its destructor.
 */
#include "win32/font_library.h"

#include "common/bound_symbol.h"

#include <dlfcn.h>

namespace win32 {

using platform::BindSymbol;

std::unique_ptr<FontLibrary> FontLibrary::Load() {
  // Kept mapped when closed: fontconfig's caches outlive its last call, and a leak
  // check at exit can only name the library they belong to while it is still there.
  void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (fontconfig == nullptr) return nullptr;
  void* freetype = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (freetype == nullptr) {
    dlclose(fontconfig);
    return nullptr;
  }
  // From here the object owns both handles, so the null return below closes them through the
  // destructor; the earlier failure has to close fontconfig by hand.
  std::unique_ptr<FontLibrary> library(new FontLibrary(fontconfig, freetype));
  if (!library->Resolve()) return nullptr;
  return library;
}

FontLibrary::~FontLibrary() {
  dlclose(freetype_);
  dlclose(fontconfig_);
}

bool FontLibrary::Resolve() {
  void* fc = fontconfig_;
  void* ft = freetype_;
  // The chain stops at the first symbol that fails to bind and does not try the later ones, so an
  // object whose Resolve returned false must not be used.
  return BindSymbol(fc, "FcInitLoadConfigAndFonts", InitLoadConfigAndFonts) &&
         BindSymbol(fc, "FcConfigDestroy", ConfigDestroy) &&
         BindSymbol(fc, "FcNameParse", NameParse) &&
         BindSymbol(fc, "FcConfigSubstitute", ConfigSubstitute) &&
         BindSymbol(fc, "FcDefaultSubstitute", DefaultSubstitute) &&
         BindSymbol(fc, "FcFontSort", FontSort) && BindSymbol(fc, "FcFontSetDestroy", FontSetDestroy) &&
         BindSymbol(fc, "FcPatternDestroy", PatternDestroy) &&
         BindSymbol(fc, "FcPatternGetString", PatternGetString) &&
         BindSymbol(fc, "FcPatternGetInteger", PatternGetInteger) &&
         BindSymbol(fc, "FcPatternGetCharSet", PatternGetCharSet) &&
         BindSymbol(fc, "FcCharSetHasChar", CharSetHasChar) &&
         BindSymbol(fc, "FcCharSetDestroy", CharSetDestroy) &&
         BindSymbol(ft, "FT_Init_FreeType", InitFreeType) &&
         BindSymbol(ft, "FT_Done_FreeType", DoneFreeType) && BindSymbol(ft, "FT_New_Face", NewFace) &&
         BindSymbol(ft, "FT_Done_Face", DoneFace) &&
         BindSymbol(ft, "FT_Set_Pixel_Sizes", SetPixelSizes) && BindSymbol(ft, "FT_Load_Char", LoadChar);
}

}  // namespace win32
