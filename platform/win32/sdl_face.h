// The face with a display: each window is a real SDL window whose client area is
// the window's client size, not resizable, drawn through its window surface (no
// GL). Minimise, restore, the window manager's close request, Alt+F4 and
// key-downs are reported; SDL video runs exactly as long as the face exists.
#pragma once

#include "win32/sdl_library.h"
#include "win32/window_face.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace win32 {

class SdlFace final : public WindowFace {
 public:
  // Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
  static bool DisplayNamed();
  // Loads libSDL2 and starts its video on the named display only (never the
  // off-screen or dummy driver); null when it cannot, so the caller goes headless.
  static std::unique_ptr<SdlFace> Start();

  ~SdlFace() override;
  SdlFace(const SdlFace&) = delete;
  SdlFace& operator=(const SdlFace&) = delete;

  bool Open(const Window& window) override;
  void Show(const Window& window) override;
  void Close(HWND window) override;
  void Present(const Window& window, const PictureView& picture) override;
  void Paint(const Window& window) override;
  std::optional<UserEvent> WaitForUserEvent() override;
  void ShowMessageBox(HWND owner, const std::string& captionUtf8,
                      const std::string& textUtf8) override;

 private:
  struct NativeWindow {
    HWND handle;
    SDL_Window* sdl;
    // The last presented picture, X8R8G8B8, top row first, tightly packed.
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
  };

  explicit SdlFace(std::unique_ptr<SdlLibrary> sdl) : sdl_(std::move(sdl)) {}
  NativeWindow* NativeOf(HWND window);
  HWND HandleOf(Uint32 windowId) const;
  std::optional<UserEvent> Translate(const SDL_Event& event) const;

  std::unique_ptr<SdlLibrary> sdl_;  // declared first: outlives the windows
  std::vector<NativeWindow> windows_;
  int x11Connection_ = -1;  // the X display's socket, -1 when SDL is not on X11
};

}  // namespace win32
