#include "common/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace platform {
namespace {

// From this size on a block asks for huge pages. It is then faulted in a few times
// whatever Touch says, so it is never populated page by page.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The length mapped for a block of `bytes`: a large one in whole huge pages.
std::size_t MappedLength(std::size_t bytes) {
  if (bytes < kHugePageBytes) return bytes;
  return (bytes + (kHugePageBytes - 1)) / kHugePageBytes * kHugePageBytes;
}

// `length` bytes of fresh pages, on a huge-page boundary when `length` is a whole
// number of huge pages: only huge-page-aligned stretches of a mapping can take huge
// pages, and the system does not align every mapping itself. Null when refused.
void* MapPages(std::size_t length) {
  const bool huge = length >= kHugePageBytes;
  const std::size_t asked = huge ? length + kHugePageBytes : length;
  void* mapping = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  if (!huge) return mapping;
  auto* const first = static_cast<std::uint8_t*>(mapping);
  const std::size_t head =
      (kHugePageBytes - reinterpret_cast<std::uintptr_t>(first) % kHugePageBytes) % kHugePageBytes;
  if (head != 0) munmap(first, head);
  munmap(first + head + length, kHugePageBytes - head);
  return first + head;
}

}  // namespace

PageMemory::PageMemory(std::size_t bytes, Touch touch) {
  if (bytes == 0) return;
  if (bytes > SIZE_MAX - 2 * kHugePageBytes) throw std::bad_alloc();
  const std::size_t length = MappedLength(bytes);
  void* mapping = MapPages(length);
  if (mapping == nullptr) throw std::bad_alloc();
  bits_ = static_cast<std::uint8_t*>(mapping);
  bytes_ = bytes;
  // Both are advice: when the system declines, the pages come on first touch.
  if (bytes >= kHugePageBytes) {
    madvise(mapping, length, MADV_HUGEPAGE);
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
  if (bits_) munmap(bits_, MappedLength(bytes_));
}

}  // namespace platform
