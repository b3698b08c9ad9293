// The thread's queue of posted messages and its pending quit.
#pragma once

#include <windows.h>

#include <deque>
#include <optional>

namespace win32 {

struct PostedMessage {
  MSG message;
  char typed = 0;  // for key-down messages: the character the key types, 0 for none
};

class MessageQueue {
 public:
  void Post(const PostedMessage& message) { posted_.push_back(message); }
  // The quit comes out once every posted message has been taken.
  void PostQuit(int exitCode) { quitCode_ = exitCode; }
  // Takes the oldest posted message that passes the filter (a null window and a
  // 0..0 range pass everything), else the quit, else nothing.
  std::optional<PostedMessage> Take(HWND window, UINT first, UINT last);
  // Drops the messages posted to a window that no longer exists.
  void Forget(HWND window);
  void Clear();

 private:
  std::deque<PostedMessage> posted_;
  std::optional<int> quitCode_;
};

}  // namespace win32
