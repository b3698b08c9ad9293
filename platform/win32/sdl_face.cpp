#include "win32/sdl_face.h"

#include "win32/message_line.h"
#include "win32/sdl_keys.h"
#include "win32/sdl_x11_connection.h"
#include "win32/virtual_keys.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace win32 {
namespace {

bool EnvironmentHas(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The drivers for the displays the environment names, x11 first.
std::string DriversForNamedDisplays() {
  std::string drivers;
  if (EnvironmentHas("DISPLAY")) drivers = "x11";
  if (EnvironmentHas("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

int PositionOrDefault(int position) {
  return position == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : position;
}

}  // namespace

bool SdlFace::DisplayNamed() { return !DriversForNamedDisplays().empty(); }

std::unique_ptr<SdlFace> SdlFace::Start() {
  const std::string drivers = DriversForNamedDisplays();
  if (drivers.empty()) return nullptr;
  std::unique_ptr<SdlLibrary> library = SdlLibrary::Load();
  if (!library) return nullptr;
  const SdlLibrary& sdl = *library;
  // Default priority: a driver chosen in SDL_VIDEODRIVER by the user still wins.
  sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
  // Ctrl+C and SIGTERM keep their usual effect; SDL_QUIT then only follows a close request.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface is enough for copying finished pictures; no GL context.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    sdl.Quit();
    return nullptr;
  }
  return std::unique_ptr<SdlFace>(new SdlFace(std::move(library)));
}

SdlFace::~SdlFace() {
  for (const NativeWindow& window : windows_) sdl_->DestroyWindow(window.sdl);
  sdl_->Quit();
}

SdlFace::NativeWindow* SdlFace::NativeOf(HWND window) {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const NativeWindow& w) { return w.handle == window; });
  return found == windows_.end() ? nullptr : &*found;
}

HWND SdlFace::HandleOf(Uint32 windowId) const {
  SDL_Window* sdl = sdl_->GetWindowFromID(windowId);
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const NativeWindow& w) { return w.sdl == sdl; });
  return found == windows_.end() ? nullptr : found->handle;
}

bool SdlFace::Open(const Window& window) {
  SDL_Window* sdl = sdl_->CreateWindow(window.title.c_str(), PositionOrDefault(window.clientX),
                                     PositionOrDefault(window.clientY),
                                     std::max(1, window.clientWidth),
                                     std::max(1, window.clientHeight), SDL_WINDOW_HIDDEN);
  if (sdl == nullptr) return false;
  windows_.push_back({.handle = window.handle, .sdl = sdl, .pixels = {}});
  if (x11Connection_ < 0) x11Connection_ = X11ConnectionOf(*sdl_, sdl);
  return true;
}

void SdlFace::Show(const Window& window) {
  if (NativeWindow* native = NativeOf(window.handle)) sdl_->ShowWindow(native->sdl);
}

void SdlFace::Close(HWND window) {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const NativeWindow& w) { return w.handle == window; });
  if (found == windows_.end()) return;
  sdl_->DestroyWindow(found->sdl);
  windows_.erase(found);
}

void SdlFace::Present(const Window& window, const PictureView& picture) {
  NativeWindow* native = NativeOf(window.handle);
  if (native == nullptr) return;
  native->width = picture.width;
  native->height = picture.height;
  native->pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int row = 0; row < picture.height; ++row) {
    std::memcpy(&native->pixels[static_cast<std::size_t>(row) * picture.width],
                picture.pixels + static_cast<std::ptrdiff_t>(row) * picture.pitchBytes,
                static_cast<std::size_t>(picture.width) * 4);
  }
  Paint(window);
}

void SdlFace::Paint(const Window& window) {
  NativeWindow* native = NativeOf(window.handle);
  if (native == nullptr) return;
  SDL_Surface* target = sdl_->GetWindowSurface(native->sdl);
  if (target == nullptr) return;
  if (native->pixels.empty()) {
    // Nothing presented yet: the class's black background.
    sdl_->FillRect(target, nullptr, sdl_->MapRGB(target->format, 0, 0, 0));
  } else {
    // SDL only reads through the pointer it is given here.
    SDL_Surface* source = sdl_->CreateRGBSurfaceWithFormatFrom(
        native->pixels.data(), native->width, native->height, 32, native->width * 4,
        SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    sdl_->BlitScaled(source, nullptr, target, nullptr);
    sdl_->FreeSurface(source);
  }
  sdl_->UpdateWindowSurface(native->sdl);
}

std::optional<UserEvent> SdlFace::Translate(const SDL_Event& event) const {
  if (event.type == SDL_WINDOWEVENT) {
    const HWND window = HandleOf(event.window.windowID);
    if (window == nullptr) return std::nullopt;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_MINIMIZED:
        return UserEvent{UserEvent::Kind::Minimise, window};
      case SDL_WINDOWEVENT_RESTORED:
        return UserEvent{UserEvent::Kind::Restore, window};
      case SDL_WINDOWEVENT_CLOSE:
        return UserEvent{UserEvent::Kind::CloseRequest, window};
      case SDL_WINDOWEVENT_EXPOSED:
        return UserEvent{UserEvent::Kind::Repaint, window};
      default:
        return std::nullopt;
    }
  }
  if (event.type == SDL_KEYDOWN) {
    const HWND window = HandleOf(event.key.windowID);
    if (window == nullptr) return std::nullopt;
    const SDL_Keysym& key = event.key.keysym;
    // With Alt held a key is a system key: Alt+F4 asks to close, the rest do nothing.
    if (key.mod & KMOD_ALT) {
      if (key.sym == SDLK_F4) return UserEvent{UserEvent::Kind::CloseRequest, window};
      return std::nullopt;
    }
    const auto virtualKey = VirtualKeyFromSdl(key.sym);
    if (!virtualKey) return std::nullopt;
    UserEvent down{UserEvent::Kind::KeyDown, window};
    down.virtualKey = *virtualKey;
    down.typed = (key.mod & KMOD_CTRL) ? 0 : CharacterTypedBy(*virtualKey, (key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CAPS) != 0);
    down.repeat = event.key.repeat != 0;
    return down;
  }
  return std::nullopt;
}

// On X11 it waits on the display connection itself rather than in SDL_WaitEvent:
// SDL 2.26 wakes a waiting SDL_WaitEvent with a message to one of the windows over
// a second connection, and when that window is destroyed just after (as closing
// does), the message can reach the server too late and fail with BadWindow, which
// kills the program at SDL_Quit. Polling never arms that wake-up.
std::optional<UserEvent> SdlFace::WaitForUserEvent() {
  if (windows_.empty()) return std::nullopt;
  SDL_Event event;
  for (;;) {
    while (sdl_->PollEvent(&event) != 0) {
      if (auto translated = Translate(event)) return translated;
    }
    if (x11Connection_ >= 0) {
      // SDL_PollEvent reads the connection only at the start of a poll cycle; since
      // then a frame's presentation or a focus change's grab update may have read
      // events off the socket into Xlib's queue, where waiting on the socket would
      // leave them until the next event. A pump that yields nothing leaves both empty.
      sdl_->PumpEvents();
      if (sdl_->HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) continue;
      pollfd connection{x11Connection_, POLLIN, 0};
      if (poll(&connection, 1, -1) < 0 && errno != EINTR) return std::nullopt;
    } else {
      if (sdl_->WaitEvent(&event) == 0) return std::nullopt;
      if (auto translated = Translate(event)) return translated;
    }
  }
}

void SdlFace::ShowMessageBox(HWND owner, const std::string& captionUtf8,
                             const std::string& textUtf8) {
  const NativeWindow* native = NativeOf(owner);
  SDL_Window* parent = native ? native->sdl : nullptr;
  if (sdl_->ShowSimpleMessageBox(0, captionUtf8.c_str(), textUtf8.c_str(), parent) != 0) {
    WriteMessageLine(captionUtf8, textUtf8);
  }
}

}  // namespace win32
