// The face with a display: each window is a real SDL window whose client area is
// the window's client size, not resizable, drawn without GL: through its window
// surface on X11, through shared-memory buffers on Wayland. Minimise, restore
// (as far as the display tells), the window manager's close request, Alt+F4 and
// key-downs are reported; SDL video runs exactly as long as the face exists.
// X11 comes first when both displays are named; SDL_VIDEODRIVER can choose.
#pragma once

#include "win32/sdl_library.h"
#include "win32/wayland_canvas.h"
#include "win32/wayland_library.h"
#include "win32/window_face.h"
#include "win32/x11_window_properties.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

class SdlFace final : public WindowFace {
 public:
  // Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
  static bool DisplayNamed();
  // Loads libSDL2 and starts its video on the named display only (never the
  // off-screen or dummy driver); null when it cannot, so the caller goes headless.
  // A Wayland display that lacks what the window needs is not tried; when that
  // leaves no display, one line on standard error, headed by `who`, says why.
  static std::unique_ptr<SdlFace> Start(const std::string& who);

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
    HWND handle;  // null for a message box
    SDL_Window* sdl;
    std::unique_ptr<WaylandCanvas> canvas;  // on Wayland only
    int clientWidth = 1;
    int clientHeight = 1;
    // The last presented picture, X8R8G8B8, top row first, tightly packed.
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool shown = false;
  };

  SdlFace(std::unique_ptr<SdlLibrary> sdl, std::unique_ptr<WaylandLibrary> wayland,
          std::unique_ptr<X11WindowProperties> x11)
      : sdl_(std::move(sdl)), wayland_(std::move(wayland)), x11_(std::move(x11)) {}
  // A hidden native window with this client size; nullopt when it cannot be made.
  std::optional<NativeWindow> OpenNative(const std::string& title, int x, int y, int width,
                                         int height);
  void Show(NativeWindow& native);
  void Paint(NativeWindow& native);
  void Draw(const NativeWindow& native, SDL_Surface* target) const;
  // The next event, waiting for it; false when waiting fails.
  bool NextEvent(SDL_Event& event);
  // Where a box of this size goes: centred on the owner when it is on the
  // screen, else on the screen.
  std::pair<int, int> BoxPosition(const NativeWindow* owner, int width, int height) const;
  NativeWindow* NativeOf(HWND window);
  HWND HandleOf(Uint32 windowId) const;
  std::optional<UserEvent> Translate(const SDL_Event& event) const;

  std::unique_ptr<SdlLibrary> sdl_;  // declared first: outlives the windows
  std::unique_ptr<WaylandLibrary> wayland_;  // when SDL is on Wayland
  std::unique_ptr<X11WindowProperties> x11_;  // when SDL is on X11
  std::vector<NativeWindow> windows_;
  int x11Connection_ = -1;  // the X display's socket, -1 when SDL is not on X11
};

}  // namespace win32
