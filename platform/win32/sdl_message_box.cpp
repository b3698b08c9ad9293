// The face's message box: a window of its own in the process, drawn with a
// TrueType font, so that it reads the same on every display and goes when the
// program goes. It is modal: until it is confirmed, other windows are only
// repainted and what the user does to them is dropped.
#include "win32/message_box_picture.h"
#include "win32/message_line.h"
#include "win32/sdl_face.h"
#include "win32/sdl_native_window.h"
#include "win32/text_font.h"

namespace win32 {
namespace {

// Large enough for CJK glyphs to read clearly at 96 dpi.
constexpr int kTextPixels = 16;

bool Confirms(const SDL_Keysym& key) {
  return key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER || key.sym == SDLK_ESCAPE ||
         key.sym == SDLK_SPACE;
}

}  // namespace

std::pair<int, int> SdlFace::BoxPosition(const NativeWindow* owner, int width, int height) const {
  if (owner != nullptr) {
    const Uint32 flags = sdl_->GetWindowFlags(owner->sdl);
    if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED)) {
      int x = 0;
      int y = 0;
      sdl_->GetWindowPosition(owner->sdl, &x, &y);
      return {x + (owner->clientWidth - width) / 2, y + (owner->clientHeight - height) / 2};
    }
  }
  return {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED)};
}

void SdlFace::ShowMessageBox(HWND owner, const std::string& captionUtf8,
                             const std::string& textUtf8) {
  const std::unique_ptr<TextFont> font = TextFont::Open(kTextPixels);
  if (!font) {
    WriteMessageLine(captionUtf8, textUtf8);
    return;
  }
  MessageBoxPicture picture = DrawMessageBox(*font, textUtf8);
  const NativeWindow* parent = NativeOf(owner);
  const auto [x, y] = BoxPosition(parent, picture.width, picture.height);
  auto box = OpenNative(captionUtf8, x, y, picture.width, picture.height);
  if (!box) {
    WriteMessageLine(captionUtf8, textUtf8);
    return;
  }
  box->pixels = std::move(picture.pixels);
  box->width = picture.width;
  box->height = picture.height;
  if (x11_) x11_->MarkAsDialog(X11WindowOf(*sdl_, box->sdl));
  if (parent != nullptr) sdl_->SetWindowModalFor(box->sdl, parent->sdl);
  Show(*box);
  if (!box->canvas) Paint(*box);

  const Uint32 boxId = sdl_->GetWindowID(box->sdl);
  bool pressedOnButton = false;
  SDL_Event event;
  for (bool confirmed = false; !confirmed && NextEvent(event);) {
    switch (event.type) {
      case SDL_KEYDOWN:
        confirmed = event.key.windowID == boxId &&
                    (Confirms(event.key.keysym) ||
                     ((event.key.keysym.mod & KMOD_ALT) && event.key.keysym.sym == SDLK_F4));
        break;
      case SDL_MOUSEBUTTONDOWN:
        pressedOnButton = event.button.windowID == boxId && event.button.button == SDL_BUTTON_LEFT &&
                          picture.OnButton(event.button.x, event.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        confirmed = pressedOnButton && event.button.windowID == boxId &&
                    picture.OnButton(event.button.x, event.button.y);
        pressedOnButton = false;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.windowID == boxId) {
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) confirmed = true;
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Paint(*box);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          const HWND window = HandleOf(event.window.windowID);
          if (NativeWindow* other = NativeOf(window)) Paint(*other);
        }
        break;
      default:
        break;
    }
  }
  box->canvas.reset();
  sdl_->DestroyWindow(box->sdl);
}

}  // namespace win32
