// Fresh pages straight from the system's virtual-memory allocator.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t kSmallPageBytes = 4096;
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The length to map for a block of `bytes` (at most SIZE_MAX - 4 MiB): whole small
// pages, and for a block of a huge page or more whole huge pages but for a last part
// under 256 KiB, which takes small ones.
std::size_t MappedLength(std::size_t bytes) noexcept;

// `length` bytes of zeros, or null when refused. A length of a huge page or more is
// mapped from a huge-page boundary and asks for huge pages: only aligned stretches
// of a mapping can take them, and the system does not align every mapping itself.
void* MapPages(std::size_t length) noexcept;

// A block of `bytes` in a mapping of its own, MappedLength(bytes) long; null when
// refused or too large.
void* MapBlock(std::size_t bytes) noexcept;
// Gives back a block from MapBlock of that many bytes.
void UnmapBlock(void* block, std::size_t bytes) noexcept;

}  // namespace platform
