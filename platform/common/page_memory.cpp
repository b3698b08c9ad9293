#include "common/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

#include "common/page_mapping.h"
#include "common/shared_huge_pages.h"

namespace platform {

PageMemory::PageMemory(std::size_t bytes, Touch touch) {
  if (bytes == 0) return;
  // Only small memory written at once shares huge pages: memory that may never be
  // touched, a lower mip level say, would make a huge page count whole for nothing.
  // A large block takes huge pages of its own, faulted in a few times whatever Touch says.
  const bool writtenSmall = bytes < kHugePageBytes && touch == Touch::Now;
  void* mapping = writtenSmall ? TakeSharedBlock(MappedLength(bytes)) : nullptr;
  shared_ = mapping != nullptr;
  if (!shared_) mapping = MapBlock(bytes);
  if (mapping == nullptr) throw std::bad_alloc();
  bits_ = static_cast<std::uint8_t*>(mapping);
  bytes_ = bytes;
  // Advice: when the system declines, the pages come on first touch.
  if (writtenSmall) madvise(mapping, MappedLength(bytes), MADV_POPULATE_WRITE);
}

PageMemory::PageMemory(PageMemory&& other) noexcept
    : bits_(std::exchange(other.bits_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      shared_(std::exchange(other.shared_, false)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    PageMemory old(std::move(*this));
    bits_ = std::exchange(other.bits_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    shared_ = std::exchange(other.shared_, false);
  }
  return *this;
}

PageMemory::~PageMemory() {
  if (!bits_) return;
  if (shared_) {
    GiveBackSharedBlock(bits_);
  } else {
    UnmapBlock(bits_, bytes_);
  }
}

}  // namespace platform
