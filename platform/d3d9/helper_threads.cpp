#include "d3d9/second_thread.h"

#include <thread>
#include <utility>

namespace d3d9 {

SecondThread::SecondThread(bool wanted) noexcept {
  if (wanted && std::thread::hardware_concurrency() >= 2) {
    thread_ = platform::Thread::Run<&SecondThread::Serve>(this);
  }
}

SecondThread::~SecondThread() {
  if (!thread_.Started()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.Join();
}

void SecondThread::Offer(Job job) noexcept {
  if (!thread_.Started()) return;
  {
    const std::lock_guard lock(mutex_);
    offered_ = job;
  }
  changed_.notify_all();
}

void SecondThread::Withdraw() noexcept {
  if (!thread_.Started()) return;
  std::unique_lock lock(mutex_);
  offered_ = {};
  changed_.wait(lock, [this] { return !running_; });
}

void SecondThread::Serve() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return offered_.run != nullptr || stopping_; });
    if (stopping_) return;
    const Job job = std::exchange(offered_, {});
    running_ = true;
    lock.unlock();
    job.run(job.context);
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace d3d9
