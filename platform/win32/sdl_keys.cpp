/*
 * Maps an SDL key code to a virtual-key code. Runs of keys that are consecutive in both numberings
 * are converted by arithmetic on the offset within the run, and the remaining keys come from a
 * linear search of a table.
 */
#include "win32/sdl_keys.h"

#include <array>
#include <utility>

namespace win32 {
namespace {

// The array size must equal the number of entries. A spare slot would be a pair of zeros, so
// SDLK_UNKNOWN, which is 0, would give code 0 instead of nullopt.
constexpr std::array<std::pair<SDL_Keycode, unsigned>, 44> kNamedKeys = {{
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},      {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},  {SDLK_LSHIFT, 0x10},   {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},     {SDLK_RCTRL, 0x11},    {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},      {SDLK_PAUSE, 0x13},    {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},    {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},  {SDLK_END, 0x23},      {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},       {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},      {SDLK_INSERT, 0x2D},   {SDLK_DELETE, 0x2E},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90},
    {SDLK_SCROLLLOCK, 0x91}, {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},     {SDLK_MINUS, 0xBD},    {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},     {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
    {SDLK_LGUI, 0x5B},      {SDLK_RGUI, 0x5C},
}};

}  // namespace

std::optional<unsigned> VirtualKeyFromSdl(SDL_Keycode key) {
  // SDL letter key codes are the lower-case characters, so SDLK_c is offset 2 and gives 'C', 0x43.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<unsigned>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<unsigned>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70u + static_cast<unsigned>(key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return 0x7Cu + static_cast<unsigned>(key - SDLK_F13);
  // SDL numbers keypad 0 after keypad 9, so it cannot share this run and is tested separately.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61u + static_cast<unsigned>(key - SDLK_KP_1);
  if (key == SDLK_KP_0) return 0x60u;
  for (const auto& [sdl, virtualKey] : kNamedKeys) {
    if (sdl == key) return virtualKey;
  }
  return std::nullopt;
}

}  // namespace win32
