/*
 * Keeps the process's windows, classes, posted messages and focus, and turns what a face reports
 * into window messages. The face is made for the first window and dropped with the last.
 * GetMessage empties the posted queue before it blocks on the face, and Deliver then sends, posts
 * or paints according to the event. Window procedures run in the middle of these methods and may
 * create or destroy windows, so a Window pointer must not be used after a Send without a new
 * lookup.
 */
#include "win32/window_system.h"

#include "win32/code_page.h"
#include "win32/headless_face.h"
#include "win32/sdl_face.h"
#include "win32/window_frame.h"

#include <algorithm>
#include <utility>

namespace win32 {
namespace {

constexpr int kDefaultClientSize = 256;
// Window handles are even numbers from here up, never reused within a process.
constexpr std::uintptr_t kFirstWindowHandle = 0x10010;

// lParam of a key-down: repeat count 1, bit 30 when the key was already down.
LPARAM KeyDownParam(bool repeat) { return repeat ? (LPARAM{1} | (LPARAM{1} << 30)) : 1; }

}  // namespace

WindowSystem& WindowSystem::Instance() {
  static WindowSystem system;
  return system;
}

WindowSystem::WindowSystem()
    : start_(std::chrono::steady_clock::now()), nextHandle_(kFirstWindowHandle) {}

WindowSystem::~WindowSystem() = default;

Window* WindowSystem::Find(HWND window) const {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const auto& w) { return w->handle == window; });
  return found == windows_.end() ? nullptr : found->get();
}

// Falls back to the headless face when no display is named or the SDL face cannot start, so
// callers always get a face.
std::unique_ptr<WindowFace> WindowSystem::MakeFace(const std::string& who) {
  if (!forceHeadless_ && SdlFace::DisplayNamed()) {
    if (auto face = SdlFace::Start(who)) {
      shownOnDisplay_ = true;
      return face;
    }
  }
  return std::make_unique<HeadlessFace>(script_);
}

DWORD WindowSystem::Now() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  // Milliseconds since construction; as a 32-bit count they wrap after about 49.7 days.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

HWND WindowSystem::CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                int width, int height) {
  const auto windowClass = classes_.Find(className);
  if (!windowClass) return nullptr;

  const FrameInsets frame = FrameFor(style, false);
  auto window = std::make_unique<Window>();
  window->handle = reinterpret_cast<HWND>(nextHandle_);
  // Advanced before the steps that can fail, so a handle spent on a window that does not open is
  // not given out again.
  nextHandle_ += 2;
  window->procedure = windowClass->procedure;
  window->title = Cp932ToUtf8(title ? title : "");
  window->style = style;
  // A default width settles both sides and the given height is ignored. Otherwise the size is the
  // outer one: with WS_CAPTION, 300 by 200 leaves 300 - 6 = 294 by 200 - 29 = 171. Sizes smaller
  // than the frame give 0.
  if (width == CW_USEDEFAULT) {
    window->clientWidth = kDefaultClientSize;
    window->clientHeight = kDefaultClientSize;
  } else {
    window->clientWidth = std::max(0, width - static_cast<int>(frame.Width()));
    window->clientHeight = std::max(0, height - static_cast<int>(frame.Height()));
  }
  // x alone decides whether the position is the system's choice. With WS_CAPTION, 100, 50 puts the
  // client area at 103, 76.
  if (x != CW_USEDEFAULT) {
    window->clientX = x + frame.left;
    window->clientY = y + frame.top;
  }

  if (!face_) face_ = MakeFace(window->title);
  if (!face_->Open(*window)) {
    // With no other window using it, the face is dropped, and the next attempt chooses one afresh.
    if (windows_.empty()) face_.reset();
    return nullptr;
  }
  const HWND handle = window->handle;
  // The window must be listed before its first message, because Send finds the procedure through
  // the list.
  windows_.push_back(std::move(window));

  // The procedure may destroy the window (or make others) while it is called,
  // so the window is looked up afresh after every message.
  if (Send(handle, WM_CREATE, 0, 0) == -1) DestroyWindow(handle);
  Window* created = Find(handle);
  if (!created) return nullptr;
  // Focus is set before WM_SIZE goes out, so a handler that asks for it already sees this window.
  if (style & WS_VISIBLE) {
    created->shown = true;
    face_->Show(*created);
    focus_ = handle;
  }
  Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(created->clientWidth, created->clientHeight));
  // The WM_SIZE handler may have destroyed the window too.
  return Find(handle) ? handle : nullptr;
}

bool WindowSystem::DestroyWindow(HWND window) {
  Window* target = Find(window);
  if (!target) return false;
  // A DestroyWindow call from inside the WM_DESTROY handler ends here instead of recursing.
  if (target->destroying) return true;
  target->destroying = true;
  if (focus_ == window) focus_ = nullptr;
  // The window is still listed during this call, so the handler can be reached and face_ survives
  // even if the handler destroys every other window.
  Send(window, WM_DESTROY, 0, 0);
  face_->Close(window);
  std::erase_if(windows_, [&](const auto& w) { return w->handle == window; });
  queue_.Forget(window);
  if (windows_.empty()) face_.reset();
  return true;
}

// Calls the procedure directly and returns its answer; an unknown handle gives 0. The procedure
// may free target, so nothing reads it afterwards.
LRESULT WindowSystem::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Window* target = Find(window);
  if (!target) return 0;
  return target->procedure(window, message, wParam, lParam);
}

BOOL WindowSystem::GetMessage(MSG& message, HWND window, UINT first, UINT last) {
  for (;;) {
    if (const auto taken = queue_.Take(window, first, last)) {
      message = taken->message;
      // Kept for Translate, which must therefore run before the next message is taken.
      lastTyped_ = taken->typed;
      return message.message != WM_QUIT;
    }
    // Without a face there are no windows to wait for. Ending with a WM_QUIT made here, exit code
    // 0, keeps the loop from blocking for good.
    const auto event = face_ ? face_->WaitForUserEvent() : std::nullopt;
    if (!event) {
      message = MSG{};
      message.message = WM_QUIT;
      message.time = Now();
      return FALSE;
    }
    // Not every event posts a message: a minimise is only sent, so the loop goes round again.
    Deliver(*event);
  }
}

// What the platform does for each user action: size changes and the close
// request are sent to the procedure at once, key-downs are posted.
void WindowSystem::Deliver(const UserEvent& event) {
  // An event for a window that is already gone is dropped.
  Window* window = Find(event.window);
  if (!window) return;
  const HWND handle = window->handle;
  switch (event.kind) {
    case UserEvent::Kind::Minimise:
      // A repeated minimise sends no second WM_SIZE; Restore guards itself the same way.
      if (window->minimised) return;
      window->minimised = true;
      if (focus_ == handle) focus_ = nullptr;
      Send(handle, WM_SIZE, SIZE_MINIMIZED, 0);
      return;
    case UserEvent::Kind::Restore:
      if (!window->minimised) return;
      window->minimised = false;
      // A window that was never shown does not take the focus. Its client size was kept while
      // minimised, so WM_SIZE reports the old one.
      if (window->shown) focus_ = handle;
      Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->clientWidth, window->clientHeight));
      return;
    case UserEvent::Kind::KeyDown: {
      PostedMessage posted{};
      // An auto-repeat gives an lParam of 0x40000001, a first press 1.
      posted.message = {handle, WM_KEYDOWN, event.virtualKey, KeyDownParam(event.repeat), Now(), {}};
      posted.typed = event.typed;
      queue_.Post(posted);
      return;
    }
    case UserEvent::Kind::CloseRequest:
      Send(handle, WM_CLOSE, 0, 0);
      return;
    case UserEvent::Kind::Repaint:
      face_->Paint(*window);
      return;
  }
}

BOOL WindowSystem::Translate(const MSG& message) {
  if (message.message != WM_KEYDOWN) return FALSE;
  // The character comes from the message GetMessage took last, not from the argument. It is
  // posted, so WM_CHAR arrives through a later GetMessage; a key that types nothing still returns
  // TRUE.
  if (lastTyped_ != 0) {
    PostedMessage character{};
    // The cast keeps a character above 0x7F from being sign-extended into wParam.
    character.message = {message.hwnd, WM_CHAR, static_cast<unsigned char>(lastTyped_),
                         message.lParam, message.time, message.pt};
    queue_.Post(character);
  }
  return TRUE;
}

bool WindowSystem::ClientRect(HWND window, RECT& rect) const {
  const Window* target = Find(window);
  if (!target) return false;
  rect = target->ClientRect();
  return true;
}

bool WindowSystem::Present(HWND window, const PictureView& picture) {
  Window* target = Find(window);
  if (!target) return false;
  // Pixels take four bytes each; a longer pitch is accepted as row padding, a shorter one would
  // make rows overlap.
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0 ||
      picture.pitchBytes < picture.width * 4) {
    return false;
  }
  face_->Present(*target, picture);
  return true;
}

void WindowSystem::ShowMessageBox(HWND owner, const std::string& captionUtf8,
                                  const std::string& textUtf8) {
  // Recorded before the box is shown, since showing it waits for the user.
  messageBoxTexts_.push_back(textUtf8);
  if (face_) {
    face_->ShowMessageBox(Find(owner) ? owner : nullptr, captionUtf8, textUtf8);
  } else {
    // This face lives for the one box only. face_ stays empty, so a later window still gets a face
    // of its own.
    MakeFace(captionUtf8)->ShowMessageBox(nullptr, captionUtf8, textUtf8);
  }
}

void WindowSystem::ScriptHeadlessActions(std::vector<platform_testing::ScriptedAction> actions) {
  script_.assign(actions.begin(), actions.end());
}

std::vector<std::string> WindowSystem::TakeMessageBoxTexts() {
  // The list is left empty, so each text is handed out once.
  return std::exchange(messageBoxTexts_, {});
}

// Drops everything without sending WM_DESTROY. nextHandle_ is left alone, so handles from before a
// reset do not come to name new windows.
void WindowSystem::Reset() {
  face_.reset();
  windows_.clear();
  classes_.Clear();
  queue_.Clear();
  focus_ = nullptr;
  lastTyped_ = 0;
  script_.clear();
  messageBoxTexts_.clear();
}

}  // namespace win32
