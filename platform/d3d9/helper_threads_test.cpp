// A shared job runs on the caller and every helper at once, once on the caller without
// any, and never after Share has returned, however far a helper is behind the caller;
// helpers left idle end and come back.
#include "d3d9/helper_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace d3d9 {
namespace {

TEST(HelperThreads, NoMoreThanWanted) {
  EXPECT_EQ(HelperThreads(0).Count(), 0);
  EXPECT_LE(HelperThreads(1).Count(), 1);
}

TEST(HelperThreads, NoneWhereThisThreadMayRunOnOneCoreOnly) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int count = HelperThreads(3).Count();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(count, 0);
}

// Shares a job that waits for every thread to come, and checks that all did.
void ExpectAJobOnEveryThreadAtOnce(HelperThreads& helpers) {
  const int all = helpers.Count() + 1;
  std::atomic<int> arrived = 0;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  helpers.Share([&] {
    ++arrived;
    // The caller waits for every helper, which then cannot have been withdrawn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived < all && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(arrived, all);
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(all));
  EXPECT_TRUE(threads.count(std::this_thread::get_id()));
}

// The threads of this process, as the system lists them.
int ThreadsOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

TEST(HelperThreads, AJobRunsOnEveryThreadAtOnce) {
  HelperThreads helpers(3);
  if (helpers.Count() == 0) GTEST_SKIP() << "one core: no helpers";
  ExpectAJobOnEveryThreadAtOnce(helpers);
}

TEST(HelperThreads, HelpersLeftIdleEndAndTheNextJobStartsThemAgain) {
  // Idle helpers of tests run before this one in the process end first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int before = ThreadsOfThisProcess();
  HelperThreads helpers(3);
  if (helpers.Count() == 0) GTEST_SKIP() << "one core: no helpers";
  EXPECT_EQ(ThreadsOfThisProcess(), before + helpers.Count());
  ExpectAJobOnEveryThreadAtOnce(helpers);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ThreadsOfThisProcess() > before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ThreadsOfThisProcess(), before);
  ExpectAJobOnEveryThreadAtOnce(helpers);
  ExpectAJobOnEveryThreadAtOnce(helpers);
}

TEST(HelperThreads, WithoutAnyAJobRunsOnceOnTheCaller) {
  HelperThreads none(0);
  int runs = 0;
  std::thread::id ranOn;
  none.Share([&] {
    ++runs;
    ranOn = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(HelperThreads, ShareWaitsForAHelperFarBehindTheCaller) {
  HelperThreads helpers(3);
  if (helpers.Count() == 0) GTEST_SKIP() << "one core: no helpers";
  const std::thread::id caller = std::this_thread::get_id();
  // One helper within the time the caller watches for it, one far past it.
  for (const std::chrono::microseconds behind :
       {std::chrono::microseconds(20), std::chrono::microseconds(5000)}) {
    std::atomic<bool> helperCame = false;
    std::atomic<int> helpersDone = 0;
    std::vector<int> written;  // plain writes: only the wait makes them safe to read
    std::mutex mutex;
    helpers.Share([&] {
      if (std::this_thread::get_id() == caller) {
        while (!helperCame) std::this_thread::yield();
        return;
      }
      helperCame = true;
      std::this_thread::sleep_for(behind);
      {
        const std::lock_guard lock(mutex);
        written.push_back(1);
      }
      ++helpersDone;
    });
    const int done = helpersDone;
    EXPECT_GE(done, 1);
    EXPECT_EQ(written.size(), static_cast<std::size_t>(done));
  }
}

TEST(HelperThreads, NoJobRunsAfterShareReturnsNorTwiceOnAHelper) {
  struct Record {
    std::atomic<int> runs = 0;
    std::atomic<bool> returned = false;
    std::atomic<bool> ranLate = false;
  };
  std::vector<std::unique_ptr<Record>> records;
  int all = 0;
  {
    HelperThreads helpers(3);
    all = helpers.Count() + 1;
    for (int i = 0; i < 2000; ++i) {
      Record& record = *records.emplace_back(std::make_unique<Record>());
      helpers.Share([&record] {
        if (record.returned) record.ranLate = true;
        ++record.runs;
      });
      record.returned = true;
    }
  }  // the helpers have ended here
  for (const auto& record : records) {
    EXPECT_FALSE(record->ranLate);
    EXPECT_GE(record->runs, 1);
    EXPECT_LE(record->runs, all);
  }
}

}  // namespace
}  // namespace d3d9
