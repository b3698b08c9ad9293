/*
 * Keeps the handle engaged exactly while a started thread is still to be joined; moving, assigning
 * and joining all empty it through std::exchange, so no thread is joined twice.
 */
#include "common/thread.h"

#include <utility>

namespace platform {

Thread::Thread(void* (*body)(void*), void* context) noexcept {
  pthread_t handle;
  if (pthread_create(&handle, nullptr, body, context) == 0) handle_ = handle;
}

Thread::Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, std::nullopt)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Join();
    handle_ = std::exchange(other.handle_, std::nullopt);
  }
  return *this;
}

void Thread::Join() noexcept {
  if (handle_) pthread_join(*std::exchange(handle_, std::nullopt), nullptr);
}

}  // namespace platform
