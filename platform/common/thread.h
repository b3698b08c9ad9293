// A thread of the process, joined when its object goes. It is started through POSIX
// rather than std::thread, which frees its start record on the new thread: glibc then
// sets up a malloc arena for a thread that allocates nothing else, 0.1 to 1 ms that
// the thread's end, and so whoever joins it, waits for.
#pragma once

#include <pthread.h>

#include <optional>

namespace platform {

class Thread {
 public:
  Thread() noexcept = default;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { Join(); }

  // (owner->*kMember)() on a new thread; `owner` must outlive it. A thread the system
  // refuses is not started.
  template <auto kMember, class Owner>
  static Thread Run(Owner* owner) noexcept {
    return Thread(
        [](void* context) -> void* {
          (static_cast<Owner*>(context)->*kMember)();
          return nullptr;
        },
        owner);
  }

  bool Started() const noexcept { return handle_.has_value(); }
  // Waits for the thread to end; nothing when none was started or it is joined.
  void Join() noexcept;

 private:
  Thread(void* (*body)(void*), void* context) noexcept;

  std::optional<pthread_t> handle_;
};

}  // namespace platform
