// Faults in a block of page memory on a thread of its own, or four when the pages come
// slowly, so that the zeroing the system does for fresh pages runs beside the work that
// then writes them instead of inside it. The threads only ask the system for the pages;
// they never read or write them, so the writer needs no synchronisation with them.
#pragma once

#include "common/page_memory.h"
#include "common/thread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

class BackgroundFaultIn {
 public:
  // A virtual machine's host may have taken back the free memory the system hands out,
  // and a huge page of it then comes fifty times slower or more. Such faults run side
  // by side: four threads fault in 24 MiB three times as fast as one.
  static constexpr std::chrono::microseconds kSlowHugePage{1000};

  // Starts on the `bytes` at `bits` (a small-page boundary), which must stay mapped
  // while this object lives; when a huge page's worth takes longer than `slow`, three
  // more threads join in. Without threads the pages come on first touch, as they
  // would anyway.
  BackgroundFaultIn(std::uint8_t* bits, std::size_t bytes,
                    std::chrono::microseconds slow = kSlowHugePage) noexcept;
  explicit BackgroundFaultIn(const PageMemory& memory,
                             std::chrono::microseconds slow = kSlowHugePage) noexcept
      : BackgroundFaultIn(memory.data(), memory.size(), slow) {}
  BackgroundFaultIn(const BackgroundFaultIn&) = delete;
  BackgroundFaultIn& operator=(const BackgroundFaultIn&) = delete;
  // Waits for the threads.
  ~BackgroundFaultIn();

 private:
  void FaultInFirst() noexcept;
  void FaultInRest() noexcept;
  // False when every part is taken.
  bool FaultInNextPart() noexcept;

  std::uint8_t* bits_;
  std::size_t bytes_;
  std::chrono::microseconds slow_;
  std::atomic<std::size_t> nextPart_{0};
  std::array<Thread, 3> joining_;  // started by the first thread alone
  Thread first_;
};

}  // namespace platform
