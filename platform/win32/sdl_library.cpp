#include "win32/sdl_library.h"

#include <dlfcn.h>

namespace win32 {
namespace {

template <class Function>
bool Bind(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

std::unique_ptr<SdlLibrary> SdlLibrary::Load() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<SdlLibrary> library(new SdlLibrary(handle));
  if (!library->Resolve()) return nullptr;
  return library;
}

SdlLibrary::~SdlLibrary() { dlclose(handle_); }

bool SdlLibrary::Resolve() {
  return Bind(handle_, "SDL_SetHint", SetHint) &&
         Bind(handle_, "SDL_SetHintWithPriority", SetHintWithPriority) &&
         Bind(handle_, "SDL_InitSubSystem", InitSubSystem) && Bind(handle_, "SDL_Quit", Quit) &&
         Bind(handle_, "SDL_CreateWindow", CreateWindow) &&
         Bind(handle_, "SDL_DestroyWindow", DestroyWindow) &&
         Bind(handle_, "SDL_ShowWindow", ShowWindow) &&
         Bind(handle_, "SDL_GetWindowFromID", GetWindowFromID) &&
         Bind(handle_, "SDL_GetWindowSurface", GetWindowSurface) &&
         Bind(handle_, "SDL_UpdateWindowSurface", UpdateWindowSurface) &&
         Bind(handle_, "SDL_CreateRGBSurfaceWithFormatFrom", CreateRGBSurfaceWithFormatFrom) &&
         Bind(handle_, "SDL_FreeSurface", FreeSurface) && Bind(handle_, "SDL_FillRect", FillRect) &&
         Bind(handle_, "SDL_MapRGB", MapRGB) &&
         Bind(handle_, "SDL_UpperBlitScaled", BlitScaled) &&
         Bind(handle_, "SDL_PollEvent", PollEvent) && Bind(handle_, "SDL_WaitEvent", WaitEvent) &&
         Bind(handle_, "SDL_PumpEvents", PumpEvents) &&
         Bind(handle_, "SDL_HasEvents", HasEvents) &&
         Bind(handle_, "SDL_GetWindowID", GetWindowID) &&
         Bind(handle_, "SDL_GetWindowFlags", GetWindowFlags) &&
         Bind(handle_, "SDL_GetWindowPosition", GetWindowPosition) &&
         Bind(handle_, "SDL_SetWindowModalFor", SetWindowModalFor) &&
         Bind(handle_, "SDL_GetWindowWMInfo", GetWindowWMInfo);
}

}  // namespace win32
