// A thread runs its owner's member beside the caller and is waited for by Join, by its
// destructor, and by whoever it was moved to.
#include "common/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using platform::Thread;

struct Work {
  void Do() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ranOn = std::this_thread::get_id();
    done = true;
  }
  std::thread::id ranOn;
  std::atomic<bool> done = false;
};

TEST(Thread, RunsTheMemberOnAnotherThreadAndJoinWaitsForIt) {
  Work work;
  Thread thread = Thread::Run<&Work::Do>(&work);
  ASSERT_TRUE(thread.Started());
  thread.Join();
  EXPECT_TRUE(work.done);
  EXPECT_NE(work.ranOn, std::this_thread::get_id());
  EXPECT_FALSE(thread.Started());
}

TEST(Thread, TheOneItIsMovedToWaitsForIt) {
  Work first, second;
  Thread thread = Thread::Run<&Work::Do>(&first);
  Thread other = std::move(thread);
  EXPECT_FALSE(thread.Started());
  // Assigning over a running thread waits for that one first.
  other = Thread::Run<&Work::Do>(&second);
  EXPECT_TRUE(first.done);
  { const Thread last = std::move(other); }
  EXPECT_TRUE(second.done);
}

}  // namespace
