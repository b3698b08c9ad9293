#include "d3d9/helper_threads.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <new>

namespace d3d9 {
namespace {

// A helper that has had no job for this long since its last ends. Parked until the
// device goes, it would be woken only to end, and the device's end would wait for that
// (about 0.15 ms for three); starting it again costs the next draw about 0.05 ms.
constexpr auto kKeptIdle = std::chrono::microseconds(300);

// The cores the system lets this thread run on, which taskset or a container may hold
// below those the machine has.
int CoresAvailable() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

}  // namespace

HelperThreads::HelperThreads(int wanted) noexcept {
  const int count = std::min(wanted, CoresAvailable() - 1);
  if (count <= 0) return;
  try {
    helpers_.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    Helper& helper = helpers_.emplace_back(*this);  // reserved: cannot throw
    helper.thread = platform::Thread::Run<&Helper::Serve>(&helper);
    if (!helper.thread.Started()) {
      helpers_.pop_back();
      break;
    }
  }
}

HelperThreads::~HelperThreads() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helpers_.clear();  // joins each
}

void HelperThreads::StartEnded() noexcept {
  for (Helper& helper : helpers_) {
    {
      const std::lock_guard lock(mutex_);
      if (!helper.ended) continue;
      helper.ended = false;
    }
    helper.thread.Join();  // it has left Serve
    helper.thread = platform::Thread::Run<&Helper::Serve>(&helper);
    if (!helper.thread.Started()) {
      const std::lock_guard lock(mutex_);
      helper.ended = true;  // tried again at the next offer
    }
  }
}

void HelperThreads::Offer(Job job) noexcept {
  if (helpers_.empty()) return;
  StartEnded();
  {
    const std::lock_guard lock(mutex_);
    offered_ = job;
    ++offering_;
  }
  changed_.notify_all();
}

void HelperThreads::Withdraw() noexcept {
  if (helpers_.empty()) return;
  std::unique_lock lock(mutex_);
  offered_ = {};
  changed_.wait(lock, [this] { return running_ == 0; });
}

void HelperThreads::Serve(Helper& self) noexcept {
  std::unique_lock lock(mutex_);
  unsigned taken = 0;
  bool served = false;
  const auto ready = [&] { return (offered_.run != nullptr && offering_ != taken) || stopping_; };
  for (;;) {
    if (!served) {
      changed_.wait(lock, ready);
    } else if (!changed_.wait_for(lock, kKeptIdle, ready)) {
      self.ended = true;
      return;
    }
    if (stopping_) return;
    taken = offering_;
    const Job job = offered_;
    ++running_;
    lock.unlock();
    job.run(job.context);
    lock.lock();
    --running_;
    served = true;
    changed_.notify_all();
  }
}

}  // namespace d3d9
