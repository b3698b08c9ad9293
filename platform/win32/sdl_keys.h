// SDL key codes as the platform's virtual-key codes (US layout).
#pragma once

#include <SDL.h>

#include <optional>

namespace win32 {

// The virtual-key code of a key; nullopt for keys the platform has no code for
// here. Left and right Shift, Ctrl and Alt give the generic VK_SHIFT, VK_CONTROL, VK_MENU.
std::optional<unsigned> VirtualKeyFromSdl(SDL_Keycode key);

}  // namespace win32
