// Zero-filled memory in whole pages, as the platform's virtual-memory allocator
// gives it. Fresh memory costs one fault per page when first touched, and on
// virtual machines a fault is dear: large blocks take huge pages of their own so
// that they fault a few times instead of thousands, and small blocks written at once
// share huge pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class PageMemory {
 public:
  enum class Touch { Now, OnFirstUse };

  PageMemory() noexcept = default;
  // `bytes` of zeros; none for 0. Throws std::bad_alloc.
  PageMemory(std::size_t bytes, Touch touch);
  PageMemory(PageMemory&& other) noexcept;
  PageMemory& operator=(PageMemory&& other) noexcept;
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  ~PageMemory();

  std::uint8_t* data() const noexcept { return bits_; }
  std::size_t size() const noexcept { return bytes_; }
  bool empty() const noexcept { return bytes_ == 0; }

 private:
  std::uint8_t* bits_ = nullptr;
  std::size_t bytes_ = 0;
  bool shared_ = false;  // carved from a shared huge page
};

}  // namespace platform
