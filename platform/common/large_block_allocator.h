// An allocator for containers that may hold a whole picture: a block of a huge page
// or more is mapped in huge pages of its own (common/page_mapping.h), so that tens of
// megabytes fault in a few dozen times instead of once for every 4 KiB, and is given
// back to the system when freed. Smaller blocks come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "common/page_mapping.h"

namespace platform {

template <class T>
class LargeBlockAllocator {
 public:
  using value_type = T;

  LargeBlockAllocator() noexcept = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (n * sizeof(T) < kHugePageBytes) return std::allocator<T>().allocate(n);
    void* const block = MapBlock(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t n) noexcept {
    if (n * sizeof(T) < kHugePageBytes) {
      std::allocator<T>().deallocate(block, n);
    } else {
      UnmapBlock(block, n * sizeof(T));
    }
  }

  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace platform
