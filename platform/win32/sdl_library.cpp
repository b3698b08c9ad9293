/*
 * Opens SDL with dlopen and fills a table of function pointers, so that callers reach SDL through
 * the table and not through linked symbols. Load hands out a table only after Resolve has bound
 * every entry, so holders need not test single pointers. The pointers are usable only while the
 * table lives, because its destructor unloads the library.
 */
#include "win32/sdl_library.h"

#include "common/bound_symbol.h"

#include <dlfcn.h>

namespace win32 {

using platform::BindSymbol;

std::unique_ptr<SdlLibrary> SdlLibrary::Load() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  // The table owns the handle from here on, so a failed Resolve closes the library again through
  // the destructor.
  std::unique_ptr<SdlLibrary> library(new SdlLibrary(handle));
  if (!library->Resolve()) return nullptr;
  return library;
}

// This does not shut SDL down. Windows and video have to be finished through the table before it
// is destroyed.
SdlLibrary::~SdlLibrary() { dlclose(handle_); }

// The chain stops at the first symbol that cannot be bound and leaves the later pointers null.
bool SdlLibrary::Resolve() {
  return BindSymbol(handle_, "SDL_SetHint", SetHint) &&
         BindSymbol(handle_, "SDL_SetHintWithPriority", SetHintWithPriority) &&
         BindSymbol(handle_, "SDL_InitSubSystem", InitSubSystem) && BindSymbol(handle_, "SDL_Quit", Quit) &&
         BindSymbol(handle_, "SDL_CreateWindow", CreateWindow) &&
         BindSymbol(handle_, "SDL_DestroyWindow", DestroyWindow) &&
         BindSymbol(handle_, "SDL_ShowWindow", ShowWindow) &&
         BindSymbol(handle_, "SDL_GetWindowFromID", GetWindowFromID) &&
         BindSymbol(handle_, "SDL_GetWindowSurface", GetWindowSurface) &&
         BindSymbol(handle_, "SDL_UpdateWindowSurface", UpdateWindowSurface) &&
         BindSymbol(handle_, "SDL_CreateRGBSurfaceWithFormatFrom", CreateRGBSurfaceWithFormatFrom) &&
         BindSymbol(handle_, "SDL_FreeSurface", FreeSurface) && BindSymbol(handle_, "SDL_FillRect", FillRect) &&
         BindSymbol(handle_, "SDL_MapRGB", MapRGB) &&
         BindSymbol(handle_, "SDL_UpperBlitScaled", BlitScaled) &&
         BindSymbol(handle_, "SDL_PollEvent", PollEvent) && BindSymbol(handle_, "SDL_WaitEvent", WaitEvent) &&
         BindSymbol(handle_, "SDL_PumpEvents", PumpEvents) &&
         BindSymbol(handle_, "SDL_HasEvents", HasEvents) &&
         BindSymbol(handle_, "SDL_GetWindowID", GetWindowID) &&
         BindSymbol(handle_, "SDL_GetWindowFlags", GetWindowFlags) &&
         BindSymbol(handle_, "SDL_GetWindowPosition", GetWindowPosition) &&
         BindSymbol(handle_, "SDL_SetWindowModalFor", SetWindowModalFor) &&
         BindSymbol(handle_, "SDL_GetWindowWMInfo", GetWindowWMInfo);
}

}  // namespace win32
