/*
 * Populates a block's pages from a second thread; an empty block starts none.
 */
#include "common/background_fault_in.h"

#include <sys/mman.h>

namespace platform {

BackgroundFaultIn::BackgroundFaultIn(const PageMemory& memory) noexcept
    : bits_(memory.data()), bytes_(memory.size()) {
  // Started in the body, after the address and size the thread reads are set.
  if (!memory.empty()) thread_ = Thread::Run<&BackgroundFaultIn::FaultIn>(this);
}

void BackgroundFaultIn::FaultIn() noexcept {
  madvise(bits_, bytes_, MADV_POPULATE_WRITE);  // advice: a refusal costs nothing
}

}  // namespace platform
