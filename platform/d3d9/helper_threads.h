// A thread the fast device starts with itself and parks until a draw shares its rows
// with it: started at the draw, a thread can take longer to come than the draw takes.
#pragma once

#include <condition_variable>
#include <mutex>

#include "common/thread.h"

namespace d3d9 {

class SecondThread {
 public:
  // Started when `wanted` and there are two cores or more; without it every job runs
  // on its caller alone.
  explicit SecondThread(bool wanted) noexcept;
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;
  ~SecondThread();

  // Runs `job` on the caller and on the second thread at once and returns once both
  // are done with it; `job` shares its work out so that either may do any part. Left
  // untaken by the time the caller is done, it is withdrawn rather than waited for.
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

  void Offer(Job job) noexcept;
  void Withdraw() noexcept;
  void Serve() noexcept;

  std::mutex mutex_;
  std::condition_variable changed_;
  Job offered_;
  bool running_ = false;
  bool stopping_ = false;
  platform::Thread thread_;  // last: it ends before what it waits on goes
};

}  // namespace d3d9
