#include "win32/font_library.h"

#include <dlfcn.h>

namespace win32 {
namespace {

template <class Function>
bool Resolved(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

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
  return Resolved(fc, "FcInitLoadConfigAndFonts", InitLoadConfigAndFonts) &&
         Resolved(fc, "FcConfigDestroy", ConfigDestroy) &&
         Resolved(fc, "FcNameParse", NameParse) &&
         Resolved(fc, "FcConfigSubstitute", ConfigSubstitute) &&
         Resolved(fc, "FcDefaultSubstitute", DefaultSubstitute) &&
         Resolved(fc, "FcFontSort", FontSort) && Resolved(fc, "FcFontSetDestroy", FontSetDestroy) &&
         Resolved(fc, "FcPatternDestroy", PatternDestroy) &&
         Resolved(fc, "FcPatternGetString", PatternGetString) &&
         Resolved(fc, "FcPatternGetInteger", PatternGetInteger) &&
         Resolved(fc, "FcPatternGetCharSet", PatternGetCharSet) &&
         Resolved(fc, "FcCharSetHasChar", CharSetHasChar) &&
         Resolved(fc, "FcCharSetDestroy", CharSetDestroy) &&
         Resolved(ft, "FT_Init_FreeType", InitFreeType) &&
         Resolved(ft, "FT_Done_FreeType", DoneFreeType) && Resolved(ft, "FT_New_Face", NewFace) &&
         Resolved(ft, "FT_Done_Face", DoneFace) &&
         Resolved(ft, "FT_Set_Pixel_Sizes", SetPixelSizes) && Resolved(ft, "FT_Load_Char", LoadChar);
}

}  // namespace win32
