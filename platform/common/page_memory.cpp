#include "common/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

#include "common/page_mapping.h"
#include "common/shared_huge_pages.h"

namespace platform {
namespace {

// A large block's last part shorter than this is mapped in small pages: a huge page
// there would count up to 2 MiB for it, and its few small pages fault in quickly.
constexpr std::size_t kShortTailBytes = 256 * 1024;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + (unit - 1)) / unit * unit;
}

// The length mapped for a block of `bytes`, in whole small pages, and for a large
// block in whole huge pages but for a short last part. A large block is then faulted
// in a few times whatever Touch says, so it is never populated page by page.
std::size_t MappedLength(std::size_t bytes) {
  if (bytes < kHugePageBytes) return RoundUp(bytes, kSmallPageBytes);
  const std::size_t tail = bytes % kHugePageBytes;
  if (tail >= kShortTailBytes) return RoundUp(bytes, kHugePageBytes);
  return bytes - tail + RoundUp(tail, kSmallPageBytes);
}

}  // namespace

PageMemory::PageMemory(std::size_t bytes, Touch touch) {
  if (bytes == 0) return;
  if (bytes > SIZE_MAX - 2 * kHugePageBytes) throw std::bad_alloc();
  const std::size_t length = MappedLength(bytes);
  const bool small = length < kHugePageBytes;
  // Only memory written at once shares huge pages: memory that may never be touched,
  // a lower mip level say, would make a huge page count whole for nothing.
  void* mapping = small && touch == Touch::Now ? TakeSharedBlock(length) : nullptr;
  shared_ = mapping != nullptr;
  if (!shared_) mapping = MapPages(length);
  if (mapping == nullptr) throw std::bad_alloc();
  bits_ = static_cast<std::uint8_t*>(mapping);
  bytes_ = bytes;
  // Advice: when the system declines, the pages come on first touch.
  if (small && touch == Touch::Now) madvise(mapping, length, MADV_POPULATE_WRITE);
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
    munmap(bits_, MappedLength(bytes_));
  }
}

}  // namespace platform
