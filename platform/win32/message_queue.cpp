/*
 * Hands out posted messages in the order they came, and makes WM_QUIT from a stored exit code only
 * when none of them passes the filter.
 */
#include "win32/message_queue.h"

#include <algorithm>

namespace win32 {

std::optional<PostedMessage> MessageQueue::Take(HWND window, UINT first, UINT last) {
  const bool anyMessage = first == 0 && last == 0;
  const auto found = std::find_if(posted_.begin(), posted_.end(), [&](const PostedMessage& p) {
    return (window == nullptr || p.message.hwnd == window) &&
           (anyMessage || (p.message.message >= first && p.message.message <= last));
  });
  if (found != posted_.end()) {
    // Copied out first, because erasing destroys the element.
    PostedMessage taken = *found;
    posted_.erase(found);
    return taken;
  }
  if (!quitCode_) return std::nullopt;
  PostedMessage quit{};
  quit.message.message = WM_QUIT;
  quit.message.wParam = static_cast<WPARAM>(*quitCode_);
  // Each PostQuit yields at most one WM_QUIT.
  quitCode_.reset();
  return quit;
}

// A pending quit belongs to no window and stays.
void MessageQueue::Forget(HWND window) {
  std::erase_if(posted_, [&](const PostedMessage& p) { return p.message.hwnd == window; });
}

void MessageQueue::Clear() {
  posted_.clear();
  quitCode_.reset();
}

}  // namespace win32
