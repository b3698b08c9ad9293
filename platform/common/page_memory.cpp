#include "common/page_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace platform {
namespace {

// From this size on a block asks for huge pages. It is then faulted in a few times
// whatever Touch says, so it is never populated page by page.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace

PageMemory::PageMemory(std::size_t bytes, Touch touch) {
  if (bytes == 0) return;
  void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  bits_ = static_cast<std::uint8_t*>(mapping);
  bytes_ = bytes;
  // Both are advice: when the system declines, the pages come on first touch.
  if (bytes >= kHugePageBytes) {
    madvise(mapping, bytes, MADV_HUGEPAGE);
  } else if (touch == Touch::Now) {
    madvise(mapping, bytes, MADV_POPULATE_WRITE);
  }
}

PageMemory::PageMemory(PageMemory&& other) noexcept
    : bits_(std::exchange(other.bits_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    PageMemory old(std::move(*this));
    bits_ = std::exchange(other.bits_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

PageMemory::~PageMemory() {
  if (bits_) munmap(bits_, bytes_);
}

}  // namespace platform
