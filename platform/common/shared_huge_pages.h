// Small blocks that share huge pages. On a virtual machine the first touch of every
// small page traps, and one huge page costs about as much as ten of those traps, so
// the small blocks of a run are handed out of huge pages one after another. Like the
// system's allocator it stands for, the pool is one for the whole process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// `length` bytes of zeros (a whole number of small pages, less than a huge page) on a
// small-page boundary, or null when no huge page could be mapped.
std::uint8_t* TakeSharedBlock(std::size_t length) noexcept;

// Gives back a block from TakeSharedBlock. A huge page goes back to the system
// when its last block does, but for the one that blocks are still taken from.
// False, and nothing done, for memory no shared huge page holds.
bool GiveBackSharedBlock(std::uint8_t* block) noexcept;

}  // namespace platform
