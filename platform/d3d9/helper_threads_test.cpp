// A shared job runs on the caller and the second thread at once, once on the caller
// without one, and never after Share has returned.
#include "d3d9/second_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace d3d9 {
namespace {

TEST(SecondThread, AJobRunsOnBothThreadsAtOnce) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no second thread";
  SecondThread second(true);
  std::atomic<int> arrived = 0;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  second.Share([&] {
    ++arrived;
    // The caller waits for the second thread, which then cannot have been withdrawn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(arrived, 2);
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_TRUE(threads.count(std::this_thread::get_id()));
}

TEST(SecondThread, WithoutOneAJobRunsOnceOnTheCaller) {
  SecondThread none(false);
  int runs = 0;
  std::thread::id ranOn;
  none.Share([&] {
    ++runs;
    ranOn = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(SecondThread, NoJobRunsAfterShareReturns) {
  struct Record {
    std::atomic<int> runs = 0;
    std::atomic<bool> returned = false;
    std::atomic<bool> ranLate = false;
  };
  std::vector<std::unique_ptr<Record>> records;
  {
    SecondThread second(true);
    for (int i = 0; i < 2000; ++i) {
      Record& record = *records.emplace_back(std::make_unique<Record>());
      second.Share([&record] {
        if (record.returned) record.ranLate = true;
        ++record.runs;
      });
      record.returned = true;
    }
  }  // the second thread has ended here
  for (const auto& record : records) {
    EXPECT_FALSE(record->ranLate);
    EXPECT_GE(record->runs, 1);
    EXPECT_LE(record->runs, 2);
  }
}

}  // namespace
}  // namespace d3d9
