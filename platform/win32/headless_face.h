// The face without a display: no native windows, message boxes as one line on
// standard error. Nobody can act on its windows, so it plays back the scripted
// actions (tests script them) on the oldest window, then asks each window to
// close as its close box would; after that nothing more can arrive.
#pragma once

#include "win32/window_face.h"

#include <platform_testing.h>

#include <deque>
#include <vector>

namespace win32 {

class HeadlessFace final : public WindowFace {
 public:
  // Plays back (and uses up) the actions in script, which must outlive the face.
  explicit HeadlessFace(std::deque<platform_testing::ScriptedAction>& script) : script_(script) {}

  bool Open(const Window& window) override;
  void Show(const Window&) override {}
  void Close(HWND window) override;
  void Present(const Window&, const PictureView&) override {}
  void Paint(const Window&) override {}
  std::optional<UserEvent> WaitForUserEvent() override;
  void ShowMessageBox(HWND owner, const std::string& captionUtf8,
                      const std::string& textUtf8) override;

 private:
  struct OpenWindow {
    HWND handle;
    bool closeRequested = false;
  };

  std::deque<platform_testing::ScriptedAction>& script_;
  std::vector<OpenWindow> windows_;  // oldest first
};

}  // namespace win32
