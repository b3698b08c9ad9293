// libSDL2, opened at run time. Only a face with a display needs it; linking it
// would load SDL's fifty-odd libraries (X11, Wayland, audio, D-Bus) at every
// start, headless ones included. The table holds exactly the functions the face,
// its message boxes and its X connection lookup call; the library stays open
// as long as the table exists.
#pragma once

#include <SDL.h>

#include <memory>

struct SDL_SysWMinfo;

namespace win32 {

class SdlLibrary {
 public:
  // Opens libSDL2-2.0.so.0 and resolves the table; null when the library or any
  // of its functions is missing.
  static std::unique_ptr<SdlLibrary> Load();
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;

  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_SetHintWithPriority) SetHintWithPriority = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_Quit) Quit = nullptr;
  decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&::SDL_ShowWindow) ShowWindow = nullptr;
  decltype(&::SDL_GetWindowFromID) GetWindowFromID = nullptr;
  decltype(&::SDL_GetWindowSurface) GetWindowSurface = nullptr;
  decltype(&::SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
  decltype(&::SDL_CreateRGBSurfaceWithFormatFrom) CreateRGBSurfaceWithFormatFrom = nullptr;
  decltype(&::SDL_FreeSurface) FreeSurface = nullptr;
  decltype(&::SDL_FillRect) FillRect = nullptr;
  decltype(&::SDL_MapRGB) MapRGB = nullptr;
  decltype(&::SDL_UpperBlitScaled) BlitScaled = nullptr;
  decltype(&::SDL_PollEvent) PollEvent = nullptr;
  decltype(&::SDL_PumpEvents) PumpEvents = nullptr;
  decltype(&::SDL_HasEvents) HasEvents = nullptr;
  decltype(&::SDL_WaitEvent) WaitEvent = nullptr;
  decltype(&::SDL_GetWindowID) GetWindowID = nullptr;
  decltype(&::SDL_GetWindowFlags) GetWindowFlags = nullptr;
  decltype(&::SDL_GetWindowPosition) GetWindowPosition = nullptr;
  decltype(&::SDL_SetWindowModalFor) SetWindowModalFor = nullptr;
  SDL_bool(SDLCALL* GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;

 private:
  explicit SdlLibrary(void* handle) : handle_(handle) {}
  bool Resolve();

  void* handle_;  // from dlopen, closed by the destructor
};

}  // namespace win32
