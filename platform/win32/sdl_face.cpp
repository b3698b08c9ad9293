#include "win32/sdl_face.h"

#include "win32/message_line.h"
#include "win32/sdl_keys.h"
#include "win32/sdl_native_window.h"
#include "win32/virtual_keys.h"
#include "win32/wayland_display_check.h"
#include "win32/x11_window_properties.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace win32 {
namespace {

bool EnvironmentHas(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the environment names the display this driver of SDL's serves.
bool DisplayNamedFor(std::string_view driver) {
  return (driver == "x11" && EnvironmentHas("DISPLAY")) ||
         (driver == "wayland" && EnvironmentHas("WAYLAND_DISPLAY"));
}

// The drivers to try, in order: those SDL_VIDEODRIVER lists, or x11 then
// wayland; only those whose display is named.
std::vector<std::string> DriversToTry() {
  std::string listed = EnvironmentHas("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
  std::vector<std::string> drivers;
  for (std::size_t start = 0; start < listed.size();) {
    std::size_t end = std::min(listed.find(',', start), listed.size());
    std::string driver = listed.substr(start, end - start);
    std::transform(driver.begin(), driver.end(), driver.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (DisplayNamedFor(driver)) drivers.push_back(driver);
    start = end + 1;
  }
  if (drivers.empty()) {
    for (const char* driver : {"x11", "wayland"}) {
      if (DisplayNamedFor(driver)) drivers.emplace_back(driver);
    }
  }
  return drivers;
}

int PositionOrDefault(int position) {
  return position == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : position;
}

}  // namespace

bool SdlFace::DisplayNamed() { return DisplayNamedFor("x11") || DisplayNamedFor("wayland"); }

std::unique_ptr<SdlFace> SdlFace::Start(const std::string& who) {
  const std::vector<std::string> drivers = DriversToTry();
  if (drivers.empty()) return nullptr;
  std::unique_ptr<SdlLibrary> library = SdlLibrary::Load();
  if (!library) return nullptr;
  const SdlLibrary& sdl = *library;
  // Ctrl+C and SIGTERM keep their usual effect; SDL_QUIT then only follows a close request.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // X11's window surface is enough for copying finished pictures; no GL context.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::string refusal;
  for (const std::string& driver : drivers) {
    std::unique_ptr<WaylandLibrary> wayland;
    if (driver == "wayland") {
      wayland = WaylandLibrary::Load();
      if (!wayland) continue;
      if (auto shortcoming = WaylandDisplayShortcoming(*wayland)) {
        refusal = "Wayland display " + std::string(std::getenv("WAYLAND_DISPLAY")) + ": " +
                  *shortcoming + "; going on without a window";
        continue;
      }
    }
    // The list is already SDL_VIDEODRIVER's own where it names one.
    sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) == 0) {
      std::unique_ptr<X11WindowProperties> x11;
      if (driver == "x11") x11 = X11WindowProperties::Load();
      return std::unique_ptr<SdlFace>(
          new SdlFace(std::move(library), std::move(wayland), std::move(x11)));
    }
  }
  sdl.Quit();
  if (!refusal.empty()) WriteMessageLine(who, refusal);
  return nullptr;
}

SdlFace::~SdlFace() {
  for (NativeWindow& window : windows_) {
    window.canvas.reset();
    sdl_->DestroyWindow(window.sdl);
  }
  windows_.clear();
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
  const bool placedByManager = window.clientX == CW_USEDEFAULT;
  auto native = OpenNative(window.title, PositionOrDefault(window.clientX),
                           PositionOrDefault(window.clientY), window.clientWidth,
                           window.clientHeight);
  if (!native) return false;
  native->handle = window.handle;
  if (x11_ && placedByManager) x11_->LetWindowManagerPlace(X11WindowOf(*sdl_, native->sdl));
  windows_.push_back(std::move(*native));
  return true;
}

std::optional<SdlFace::NativeWindow> SdlFace::OpenNative(const std::string& title, int x, int y,
                                                         int width, int height) {
  NativeWindow native{.handle = nullptr,
                      .sdl = nullptr,
                      .canvas = nullptr,
                      .clientWidth = std::max(1, width),
                      .clientHeight = std::max(1, height),
                      .pixels = {}};
  native.sdl = sdl_->CreateWindow(title.c_str(), x, y, native.clientWidth, native.clientHeight,
                                  SDL_WINDOW_HIDDEN);
  if (native.sdl == nullptr) return std::nullopt;
  if (x11_) x11_->ShowProgramIcon(X11WindowOf(*sdl_, native.sdl));
  if (wayland_) {
    const WaylandSurface surface = WaylandSurfaceOf(*sdl_, native.sdl);
    if (surface.surface != nullptr) {
      native.canvas = WaylandCanvas::Create(*wayland_, surface.display, surface.surface);
    }
    if (!native.canvas) {
      sdl_->DestroyWindow(native.sdl);
      return std::nullopt;
    }
  }
  if (x11Connection_ < 0) x11Connection_ = X11ConnectionOf(*sdl_, native.sdl);
  return native;
}

void SdlFace::Show(const Window& window) {
  if (NativeWindow* native = NativeOf(window.handle)) Show(*native);
}

void SdlFace::Show(NativeWindow& native) {
  sdl_->ShowWindow(native.sdl);
  native.shown = true;
  // A Wayland surface shows nothing until a buffer is attached, and may not
  // have one before it is shown.
  if (native.canvas) Paint(native);
  // The first window up ends the launcher's start-up notification; children
  // started later must not inherit it.
  const char* startupId = std::getenv("DESKTOP_STARTUP_ID");
  if (startupId != nullptr && *startupId != '\0') {
    if (x11_) x11_->CompleteStartup(X11WindowOf(*sdl_, native.sdl), startupId);
    unsetenv("DESKTOP_STARTUP_ID");
  }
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
  if (NativeWindow* native = NativeOf(window.handle)) Paint(*native);
}

void SdlFace::Paint(NativeWindow& native) {
  if (!native.canvas) {
    SDL_Surface* target = sdl_->GetWindowSurface(native.sdl);
    if (target == nullptr) return;
    Draw(native, target);
    sdl_->UpdateWindowSurface(native.sdl);
    return;
  }
  if (!native.shown) return;
  const auto frame = native.canvas->Begin(native.clientWidth, native.clientHeight);
  if (!frame) return;
  SDL_Surface* target = sdl_->CreateRGBSurfaceWithFormatFrom(
      frame->pixels, frame->width, frame->height, 32, frame->pitchBytes, SDL_PIXELFORMAT_RGB888);
  if (target == nullptr) return;
  Draw(native, target);
  sdl_->FreeSurface(target);
  native.canvas->Commit();
}

void SdlFace::Draw(const NativeWindow& native, SDL_Surface* target) const {
  if (native.pixels.empty()) {
    // Nothing presented yet: the class's black background.
    sdl_->FillRect(target, nullptr, sdl_->MapRGB(target->format, 0, 0, 0));
    return;
  }
  // SDL only reads through the pointer it is given here.
  SDL_Surface* source = sdl_->CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(native.pixels.data()), native.width, native.height, 32,
      native.width * 4, SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) return;
  sdl_->BlitScaled(source, nullptr, target, nullptr);
  sdl_->FreeSurface(source);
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
  while (NextEvent(event)) {
    if (auto translated = Translate(event)) return translated;
  }
  return std::nullopt;
}

bool SdlFace::NextEvent(SDL_Event& event) {
  for (;;) {
    if (sdl_->PollEvent(&event) != 0) return true;
    if (x11Connection_ >= 0) {
      // SDL_PollEvent reads the connection only at the start of a poll cycle; since
      // then a frame's presentation or a focus change's grab update may have read
      // events off the socket into Xlib's queue, where waiting on the socket would
      // leave them until the next event. A pump that yields nothing leaves both empty.
      sdl_->PumpEvents();
      if (sdl_->HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) continue;
      pollfd connection{x11Connection_, POLLIN, 0};
      if (poll(&connection, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return sdl_->WaitEvent(&event) != 0;
    }
  }
}

}  // namespace win32
