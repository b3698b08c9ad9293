#include "d3d9/helper_threads.h"

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <new>

namespace d3d9 {
namespace {

// A helper that has had no job for this long since its last ends. Parked until the
// device goes, it would be woken only to end, and the device's end would wait for that
// (about 0.15 ms for three); starting it again costs the next draw about 0.05 ms.
constexpr auto kKeptIdle = std::chrono::microseconds(300);

// How long the caller, done with its part, watches for the helpers to finish theirs
// before it sleeps: the last helper is usually a few tens of microseconds behind, and
// a core woken from sleep can take as long again to run the caller.
constexpr auto kWatchedForHelpers = std::chrono::microseconds(200);

void Relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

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
  {
    const std::lock_guard lock(mutex_);
    offered_ = {};
  }
  const auto until = std::chrono::steady_clock::now() + kWatchedForHelpers;
  while (running_.load(std::memory_order_acquire) != 0) {
    if (std::chrono::steady_clock::now() >= until) {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [this] { return running_ == 0; });
      return;
    }
    Relax();
  }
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
    served = true;
    if (running_.fetch_sub(1, std::memory_order_release) == 1) done_.notify_one();
  }
}

}  // namespace d3d9
