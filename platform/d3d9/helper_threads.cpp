#include "d3d9/helper_threads.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <utility>

namespace d3d9 {
namespace {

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
    threads_.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    platform::Thread thread = platform::Thread::Run<&HelperThreads::Serve>(this);
    if (!thread.Started()) break;
    threads_.push_back(std::move(thread));  // reserved: cannot throw
  }
}

HelperThreads::~HelperThreads() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  threads_.clear();  // joins each
}

void HelperThreads::Offer(Job job) noexcept {
  if (threads_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    offered_ = job;
    ++offering_;
  }
  changed_.notify_all();
}

void HelperThreads::Withdraw() noexcept {
  if (threads_.empty()) return;
  std::unique_lock lock(mutex_);
  offered_ = {};
  changed_.wait(lock, [this] { return running_ == 0; });
}

void HelperThreads::Serve() noexcept {
  std::unique_lock lock(mutex_);
  unsigned taken = 0;
  for (;;) {
    changed_.wait(lock, [&] {
      return (offered_.run != nullptr && offering_ != taken) || stopping_;
    });
    if (stopping_) return;
    taken = offering_;
    const Job job = offered_;
    ++running_;
    lock.unlock();
    job.run(job.context);
    lock.lock();
    --running_;
    changed_.notify_all();
  }
}

}  // namespace d3d9
