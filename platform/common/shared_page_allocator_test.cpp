// Containers' small blocks come out of the shared huge pages, whole pages of zeros;
// larger ones, and memory no shared page holds, are the heap's.
#include "common/shared_page_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t, platform::SharedPageAllocator<std::uint8_t>>;

bool OnPageBoundary(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % platform::kSmallPageBytes == 0;
}

// The heap's blocks carry a header before them, so none starts a page.
TEST(SharedPageAllocator, TakesSmallBlocksFromSharedPagesAndLargeOnesFromTheHeap) {
  const struct {
    std::size_t bytes;
    bool shared;
  } cases[] = {{1, true},
               {16'000, true},
               {platform::kHugePageBytes - platform::kSmallPageBytes, true},
               {platform::kHugePageBytes - 1, false},  // a whole huge page of small ones
               {platform::kHugePageBytes * 3, false}};
  for (const auto& c : cases) {
    Bytes block(c.bytes);
    EXPECT_EQ(OnPageBoundary(block.data()), c.shared) << c.bytes;
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; }))
        << c.bytes;
    block.back() = 0xAB;
    EXPECT_EQ(block.back(), 0xAB);
  }
}

TEST(SharedHugePages, GivesBackOnlyTheBlocksItHandedOut) {
  std::uint8_t* const block = platform::TakeSharedBlock(platform::kSmallPageBytes);
  ASSERT_NE(block, nullptr);
  const auto heap = std::make_unique<std::uint8_t[]>(64);
  EXPECT_FALSE(platform::GiveBackSharedBlock(heap.get()));
  EXPECT_TRUE(platform::GiveBackSharedBlock(block));
}

}  // namespace
