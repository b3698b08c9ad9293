// Virtual-key codes and the characters their keys type (US layout).
#pragma once

namespace win32 {

// The character a key-down of this virtual key types, 0 when it types none.
// Shift or Caps Lock (not both) pick capitals; shifted digits depend on the
// layout and type nothing here.
char CharacterTypedBy(unsigned virtualKey, bool shift, bool capsLock);

}  // namespace win32
