#include "common/background_fault_in.h"

#include <sys/mman.h>

#include <system_error>

namespace platform {

BackgroundFaultIn::BackgroundFaultIn(const PageMemory& memory) noexcept {
  if (memory.empty()) return;
  try {
    thread_ = std::thread([bits = memory.data(), bytes = memory.size()] {
      madvise(bits, bytes, MADV_POPULATE_WRITE);  // advice: a refusal costs nothing
    });
  } catch (const std::system_error&) {
  }
}

BackgroundFaultIn::~BackgroundFaultIn() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform
