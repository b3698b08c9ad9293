// The window-system controls of platform_testing.h.
#include "win32/window_system.h"

#include <platform_testing.h>

namespace platform_testing {

// These controls all act on the process's single instance, which is made by whichever call comes
// first.
void ForceHeadless(bool headless) { win32::WindowSystem::Instance().ForceHeadless(headless); }

void ScriptHeadlessActions(std::vector<ScriptedAction> actions) {
  win32::WindowSystem::Instance().ScriptHeadlessActions(std::move(actions));
}

std::vector<std::string> TakeMessageBoxTexts() {
  return win32::WindowSystem::Instance().TakeMessageBoxTexts();
}

// Clears the state inside the instance; the object itself stays the same one.
void ResetWindowSystem() { win32::WindowSystem::Instance().Reset(); }

}  // namespace platform_testing
