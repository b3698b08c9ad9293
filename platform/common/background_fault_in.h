// Faults in a block of page memory on a thread of its own, so that the zeroing the
// system does for fresh pages runs beside the work that then writes them instead of
// inside it. The thread only asks the system for the pages; it never reads or writes
// them, so the writer needs no synchronisation with it.
#pragma once

#include "common/page_memory.h"
#include "common/thread.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class BackgroundFaultIn {
 public:
  // Starts on `memory`, which must outlive this object. Without a thread the pages
  // come on first touch, as they would anyway.
  explicit BackgroundFaultIn(const PageMemory& memory) noexcept;
  BackgroundFaultIn(const BackgroundFaultIn&) = delete;
  BackgroundFaultIn& operator=(const BackgroundFaultIn&) = delete;
  // Waits for the thread.
  ~BackgroundFaultIn() = default;

 private:
  void FaultIn() noexcept;

  std::uint8_t* bits_;
  std::size_t bytes_;
  Thread thread_;  // last: it ends before the block's address goes
};

}  // namespace platform
