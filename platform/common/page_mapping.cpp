#include "common/page_mapping.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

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

}  // namespace platform
