#include "common/page_mapping.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {
namespace {

// A large block's last part shorter than this is mapped in small pages: a huge page
// there would count up to 2 MiB for it, and its few small pages fault in quickly.
constexpr std::size_t kShortTailBytes = 256 * 1024;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + (unit - 1)) / unit * unit;
}

}  // namespace

std::size_t MappedLength(std::size_t bytes) noexcept {
  if (bytes < kHugePageBytes) return RoundUp(bytes, kSmallPageBytes);
  const std::size_t tail = bytes % kHugePageBytes;
  if (tail >= kShortTailBytes) return RoundUp(bytes, kHugePageBytes);
  return bytes - tail + RoundUp(tail, kSmallPageBytes);
}

void* MapPages(std::size_t length) noexcept {
  const bool huge = length >= kHugePageBytes;
  const std::size_t asked = huge ? length + kHugePageBytes : length;
  if (asked < length) return nullptr;
  void* mapping = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  if (!huge) return mapping;
  auto* const first = static_cast<std::uint8_t*>(mapping);
  const std::size_t head =
      (kHugePageBytes - reinterpret_cast<std::uintptr_t>(first) % kHugePageBytes) % kHugePageBytes;
  if (head != 0) munmap(first, head);
  munmap(first + head + length, kHugePageBytes - head);
  madvise(first + head, length, MADV_HUGEPAGE);  // advice: refused, it faults in small pages
  return first + head;
}

void* MapBlock(std::size_t bytes) noexcept {
  if (bytes > SIZE_MAX - 2 * kHugePageBytes) return nullptr;
  return MapPages(MappedLength(bytes));
}

void UnmapBlock(void* block, std::size_t bytes) noexcept { munmap(block, MappedLength(bytes)); }

}  // namespace platform
