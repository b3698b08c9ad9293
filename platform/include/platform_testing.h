// Controls that tests use to drive the stand-ins the way a user or a failing
// machine would. Not part of the platform's own surface: the program never
// includes this. The controls are built into the library, since they reach its
// inner state; helpers that only tests use live in their layer's testing/ folder
// (d3d9/testing/, d3dx9/testing/).
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

namespace platform_testing {

// ---- Window system ----

// What a user can do to a window that the headless face plays back, in order,
// once the window exists and before it closes the window as the close box would.
enum class UserAction { Minimise, Restore, KeyDown, CloseBox };
struct ScriptedAction {
  UserAction action;
  unsigned virtualKey = 0;  // for KeyDown
};

// Makes the window system use the headless face even when a display is present.
void ForceHeadless(bool headless);
// Replaces the actions the headless face plays back after the first window is created.
void ScriptHeadlessActions(std::vector<ScriptedAction> actions);
// Texts (UTF-8) of the message boxes shown since the last call, oldest first.
std::vector<std::string> TakeMessageBoxTexts();
// Forgets every class, window, queued message, scripted action and message-box
// text, as a fresh process would start.
void ResetWindowSystem();

// ---- Direct3D 9 ----

// Whether CreateDevice can make a device of this type (both can, by default).
void SetDeviceTypeAvailable(D3DDEVTYPE type, bool available);
// Makes TestCooperativeLevel report this result (D3D_OK, D3DERR_DEVICELOST,
// D3DERR_DEVICENOTRESET) until a successful Reset brings it back to D3D_OK.
void SetCooperativeLevel(IDirect3DDevice9* device, HRESULT level);
// Whether Reset succeeds (it does, by default). A failing Reset returns
// D3DERR_DEVICELOST and leaves the device needing a reset.
void SetResetSucceeds(IDirect3DDevice9* device, bool succeeds);
// Number of Direct3D objects (of any interface) alive now.
int LiveDirect3DObjects();
// Restores every Direct3D control above to its default.
void ResetDirect3DControls();

}  // namespace platform_testing
