// An allocator for containers of a few pages made at their full size and written at
// once, a row or a filter table: their blocks come out of the huge pages small blocks
// share (common/shared_huge_pages.h), which fault in once, instead of from the heap,
// whose fresh small pages each trap on first touch. Blocks too large for a shared
// page, or all of them when no huge page can be had, come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "common/page_mapping.h"
#include "common/shared_huge_pages.h"

namespace platform {

template <class T>
class SharedPageAllocator {
 public:
  using value_type = T;

  SharedPageAllocator() noexcept = default;
  template <class U>
  SharedPageAllocator(const SharedPageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    // Whole small pages of a shared huge page, fewer than all of them.
    const std::size_t bytes = n * sizeof(T);
    if (bytes != 0 && bytes <= kHugePageBytes - kSmallPageBytes) {
      if (std::uint8_t* const block = TakeSharedBlock(MappedLength(bytes))) {
        return reinterpret_cast<T*>(block);
      }
    }
    return std::allocator<T>().allocate(n);
  }

  void deallocate(T* block, std::size_t n) noexcept {
    if (!GiveBackSharedBlock(reinterpret_cast<std::uint8_t*>(block))) {
      std::allocator<T>().deallocate(block, n);
    }
  }

  template <class U>
  bool operator==(const SharedPageAllocator<U>&) const noexcept {
    return true;
  }
};

// A vector of such blocks.
template <class T>
using SharedPageVector = std::vector<T, SharedPageAllocator<T>>;

}  // namespace platform
