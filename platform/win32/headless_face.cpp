/*
 * Events come from two sources in turn: first the script, one action per call, then one close
 * request for each open window. The flag kept with each window stops a second request to one that
 * ignored the first. Once both sources are dry, the wait returns nullopt instead of blocking.
 */
#include "win32/headless_face.h"

#include "win32/message_line.h"
#include "win32/virtual_keys.h"

#include <algorithm>

namespace win32 {
namespace {

UserEvent EventFor(const platform_testing::ScriptedAction& scripted, HWND window) {
  using platform_testing::UserAction;
  // CloseRequest is the starting kind, so CloseBox has nothing to change below.
  UserEvent event{UserEvent::Kind::CloseRequest, window};
  switch (scripted.action) {
    case UserAction::Minimise:
      event.kind = UserEvent::Kind::Minimise;
      break;
    case UserAction::Restore:
      event.kind = UserEvent::Kind::Restore;
      break;
    case UserAction::KeyDown:
      event.kind = UserEvent::Kind::KeyDown;
      event.virtualKey = scripted.virtualKey;
      event.typed = CharacterTypedBy(scripted.virtualKey, false, false);
      break;
    case UserAction::CloseBox:
      break;
  }
  return event;
}

}  // namespace

bool HeadlessFace::Open(const Window& window) {
  windows_.push_back({window.handle});
  return true;
}

void HeadlessFace::Close(HWND window) {
  // Erasing keeps the order of the rest, so the front stays the oldest open window.
  std::erase_if(windows_, [&](const OpenWindow& w) { return w.handle == window; });
}

std::optional<UserEvent> HeadlessFace::WaitForUserEvent() {
  // Without a window an action has no target, so the script is left as it is.
  if (windows_.empty()) return std::nullopt;
  if (!script_.empty()) {
    const UserEvent event = EventFor(script_.front(), windows_.front().handle);
    script_.pop_front();
    return event;
  }
  const auto open = std::find_if(windows_.begin(), windows_.end(),
                                 [](const OpenWindow& w) { return !w.closeRequested; });
  if (open == windows_.end()) return std::nullopt;
  open->closeRequested = true;
  return UserEvent{UserEvent::Kind::CloseRequest, open->handle};
}

void HeadlessFace::ShowMessageBox(HWND, const std::string& captionUtf8,
                                  const std::string& textUtf8) {
  WriteMessageLine(captionUtf8, textUtf8);
}

}  // namespace win32
