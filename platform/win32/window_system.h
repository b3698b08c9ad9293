// The process-wide window system behind the Win32 window functions: the class
// registry, the windows, the message queue, the keyboard focus and the face that
// meets the user (SDL with a display, headless without). It covers one thread,
// top-level windows only; no child windows, timers, painting messages or
// activation messages.
#pragma once

#include "win32/message_queue.h"
#include "win32/picture_view.h"
#include "win32/window.h"
#include "win32/window_class_registry.h"
#include "win32/window_face.h"

#include <platform_testing.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

class WindowSystem {
 public:
  // The one window system of the process, made on first use.
  static WindowSystem& Instance();

  WindowSystem();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  ATOM RegisterClass(const WNDCLASSEXA& record) { return classes_.Register(record); }
  // Sends WM_CREATE (lParam 0) and then WM_SIZE with the client size before it
  // returns; null when the class is unknown, the native window cannot be opened,
  // or the window was destroyed meanwhile (or WM_CREATE returned -1).
  HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                    int height);
  // Sends WM_DESTROY, closes the native window and forgets the window and its
  // posted messages; the face goes with the last window.
  bool DestroyWindow(HWND window);
  // Calls the window's procedure; 0 for an unknown window.
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Blocks until a posted message or the quit is there, meanwhile delivering
  // what the user does. With no window left and nothing posted, nothing can
  // arrive any more: it reports the quit with code 0 instead of waiting forever.
  BOOL GetMessage(MSG& message, HWND window, UINT first, UINT last);
  // Posts WM_CHAR for a key-down whose key types a character.
  BOOL Translate(const MSG& message);
  void PostQuit(int exitCode) { queue_.PostQuit(exitCode); }
  bool ClientRect(HWND window, RECT& rect) const;
  HWND Focus() const { return focus_; }
  bool Present(HWND window, const PictureView& picture);
  // Shows a UTF-8 message box through the owner's face (or a face made for it).
  void ShowMessageBox(HWND owner, const std::string& captionUtf8, const std::string& textUtf8);
  // True once a window has been shown on a display in this process.
  bool ShownOnDisplay() const { return shownOnDisplay_; }

  // Test controls (platform_testing.h).
  void ForceHeadless(bool headless) { forceHeadless_ = headless; }
  void ScriptHeadlessActions(std::vector<platform_testing::ScriptedAction> actions);
  std::vector<std::string> TakeMessageBoxTexts();
  void Reset();

 private:
  Window* Find(HWND window) const;
  // The face for a display when one is named and works, else headless; `who`
  // heads the line that says why a named display does not work.
  std::unique_ptr<WindowFace> MakeFace(const std::string& who);
  void Deliver(const UserEvent& event);
  DWORD Now() const;

  std::chrono::steady_clock::time_point start_;
  std::uintptr_t nextHandle_;
  WindowClassRegistry classes_;
  std::vector<std::unique_ptr<Window>> windows_;
  MessageQueue queue_;
  HWND focus_ = nullptr;
  char lastTyped_ = 0;  // what the last key-down taken from the queue types
  bool forceHeadless_ = false;
  bool shownOnDisplay_ = false;
  std::deque<platform_testing::ScriptedAction> script_;
  std::vector<std::string> messageBoxTexts_;
  // Last member: it goes first, while the script it reads still exists.
  std::unique_ptr<WindowFace> face_;
};

}  // namespace win32
