/*
 * Populates a block in parts of one huge page. Threads draw part numbers from one atomic counter,
 * so none is requested twice and late joiners take what is left. The first thread times its own
 * parts and starts the others after a slow one.
 */
#include "common/background_fault_in.h"

#include <sys/mman.h>

#include <algorithm>

#include "common/page_mapping.h"

namespace platform {

BackgroundFaultIn::BackgroundFaultIn(std::uint8_t* bits, std::size_t bytes,
                                     std::chrono::microseconds slow) noexcept
    : bits_(bits), bytes_(bytes), slow_(slow) {
  if (bytes_ != 0) first_ = Thread::Run<&BackgroundFaultIn::FaultInFirst>(this);
}

BackgroundFaultIn::~BackgroundFaultIn() {
  first_.Join();  // first: it may still be starting the others
  for (Thread& thread : joining_) thread.Join();
}

void BackgroundFaultIn::FaultInFirst() noexcept {
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    if (!FaultInNextPart()) return;
    if (std::chrono::steady_clock::now() - start > slow_) break;
  }
  for (Thread& thread : joining_) thread = Thread::Run<&BackgroundFaultIn::FaultInRest>(this);
  FaultInRest();
}

void BackgroundFaultIn::FaultInRest() noexcept {
  while (FaultInNextPart()) {
  }
}

// Parts are taken from the front, where the writer starts too.
bool BackgroundFaultIn::FaultInNextPart() noexcept {
  // Relaxed order suffices: the counter only hands out distinct numbers and publishes no data.
  const std::size_t part = nextPart_.fetch_add(1, std::memory_order_relaxed);
  // Rounded up so that a tail counts: 10 MiB plus 48 KiB makes six parts, the last 48 KiB long.
  if (part >= (bytes_ + kHugePageBytes - 1) / kHugePageBytes) return false;
  const std::size_t start = part * kHugePageBytes;
  madvise(bits_ + start, std::min(kHugePageBytes, bytes_ - start), MADV_POPULATE_WRITE);
  return true;  // advice: a refusal costs nothing
}

}  // namespace platform
