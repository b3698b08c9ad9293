/*
 * Maps a key-down to its character in three steps: control keys and space pass through, letters
 * follow the case keys, and unshifted digits stand for themselves.
 */
#include "win32/virtual_keys.h"

namespace win32 {

char CharacterTypedBy(unsigned virtualKey, bool shift, bool capsLock) {
  switch (virtualKey) {
    case 0x08:  // VK_BACK
    case 0x09:  // VK_TAB
    case 0x0D:  // VK_RETURN
    case 0x1B:  // VK_ESCAPE
    case 0x20:  // VK_SPACE
      return static_cast<char>(virtualKey);
    default:
      break;
  }
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    // Both keys on cancel out: 'C' (0x43) then gives 0x43 - 0x41 + 0x61, which is 'c'.
    return static_cast<char>(shift != capsLock ? virtualKey : virtualKey - 'A' + 'a');
  }
  if (virtualKey >= '0' && virtualKey <= '9' && !shift) return static_cast<char>(virtualKey);
  return 0;
}

}  // namespace win32
