// SDL keys as virtual-key codes, and the characters those keys type.
#include "win32/sdl_keys.h"
#include "win32/virtual_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(SdlKeys, MapToVirtualKeyCodes) {
  struct Case {
    SDL_Keycode key;
    std::optional<unsigned> virtualKey;
  };
  // Several keys share one code: both Enter keys give 0x0D, and a left or right modifier gives the
  // code without a side. Function keys run on without a gap from 0x70, so F24 is 0x70 + 23 = 0x87.
  // A key without a code gives nullopt, not 0.
  const std::vector<Case> cases = {
      {SDLK_ESCAPE, 0x1B}, {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D}, {SDLK_SPACE, 0x20},
      {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},  {SDLK_a, 0x41},        {SDLK_z, 0x5A},
      {SDLK_0, 0x30},      {SDLK_9, 0x39},      {SDLK_LEFT, 0x25},     {SDLK_UP, 0x26},
      {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28},   {SDLK_F1, 0x70},       {SDLK_F12, 0x7B},
      {SDLK_F13, 0x7C},    {SDLK_F24, 0x87},    {SDLK_KP_0, 0x60},     {SDLK_KP_9, 0x69},
      {SDLK_LSHIFT, 0x10}, {SDLK_RCTRL, 0x11},  {SDLK_DELETE, 0x2E},   {SDLK_HOME, 0x24},
      {SDLK_MINUS, 0xBD},  {SDLK_QUOTE, 0xDE},  {SDLK_MUTE, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    EXPECT_EQ(win32::VirtualKeyFromSdl(c.key), c.virtualKey);
  }
}

TEST(VirtualKeys, TypeTheirCharacters) {
  struct Case {
    unsigned virtualKey;
    bool shift;
    bool capsLock;
    char typed;
  };
  // Shift and Caps Lock cancel each other on a letter, so 0x41 with both types 'a'. Caps Lock
  // leaves the digit 5 alone, while Shift makes it type nothing, written as 0.
  const std::vector<Case> cases = {
      {0x41, false, false, 'a'}, {0x41, true, false, 'A'}, {0x41, false, true, 'A'},
      {0x41, true, true, 'a'},   {0x35, false, false, '5'}, {0x35, true, false, 0},
      {0x35, false, true, '5'},  {0x1B, false, false, 0x1B}, {0x0D, true, false, '\r'},
      {0x20, false, false, ' '}, {0x25, false, false, 0},   {0x70, false, false, 0},
  };
  for (const Case& c : cases) {
    // The trace shows the code in decimal: 65 for 0x41.
    SCOPED_TRACE(c.virtualKey);
    EXPECT_EQ(win32::CharacterTypedBy(c.virtualKey, c.shift, c.capsLock), c.typed);
  }
}

}  // namespace
