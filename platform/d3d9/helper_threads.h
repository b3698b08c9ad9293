// Threads the fast device starts with itself and parks until a draw shares its rows
// with them: started at the draw, a thread can take longer to come than the draw takes.
// One left without a job for a while after that ends, and the next draw starts it again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "common/thread.h"

namespace d3d9 {

class HelperThreads {
 public:
  // Starts up to `wanted` threads, one fewer than the cores this thread may run on at
  // most; without any, every job runs on its caller alone.
  explicit HelperThreads(int wanted) noexcept;
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;
  ~HelperThreads();

  int Count() const noexcept { return static_cast<int>(helpers_.size()); }

  // Runs `job` on the caller and on every helper at once and returns once all are done
  // with it; `job` shares its work out so that any of them may do any part. A helper
  // that has not taken it by the time the caller is done is withdrawn, not waited for.
  template <class Job>
  void Share(const Job& job) noexcept {
    Offer({[](const void* j) { (*static_cast<const Job*>(j))(); }, &job});
    job();
    Withdraw();
  }

 private:
  struct Job {
    void (*run)(const void*) = nullptr;
    const void* context = nullptr;
  };
  // A helper's thread, and whether that has ended for want of jobs.
  struct Helper {
    explicit Helper(HelperThreads& pool) noexcept : pool(&pool) {}
    void Serve() noexcept { pool->Serve(*this); }
    HelperThreads* pool;
    bool ended = false;
    platform::Thread thread;
  };

  void Offer(Job job) noexcept;
  void Withdraw() noexcept;
  void Serve(Helper& self) noexcept;
  void StartEnded() noexcept;

  std::mutex mutex_;
  std::condition_variable changed_;  // helpers wait on it for an offer or the end
  std::condition_variable done_;     // the caller waits on it for the last helper
  Job offered_;
  unsigned offering_ = 0;  // counts the offers, so that no helper takes one twice
  std::atomic<int> running_ = 0;  // changed only under mutex_; read without it too
  bool stopping_ = false;
  // Last: they end before what they wait on goes. Reserved once, so none moves.
  std::vector<Helper> helpers_;
};

}  // namespace d3d9
