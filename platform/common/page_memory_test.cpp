// Pages from the system: zero-filled however they are touched, and owned by
// exactly one block after a move.
#include "common/page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

using platform::PageMemory;

TEST(PageMemory, IsZeroFilledWritableMemoryOfTheSizeAsked) {
  const struct {
    std::size_t bytes;
    PageMemory::Touch touch;
  } cases[] = {{1, PageMemory::Touch::Now},
               {3 * 4096 + 5, PageMemory::Touch::OnFirstUse},
               {196'608, PageMemory::Touch::Now},
               {std::size_t{4} << 20, PageMemory::Touch::Now},  // huge-page advice
               {1920 * 1080 * 3, PageMemory::Touch::OnFirstUse}};  // and not whole huge pages
  for (const auto& c : cases) {
    PageMemory block(c.bytes, c.touch);
    ASSERT_NE(block.data(), nullptr) << c.bytes;
    EXPECT_EQ(block.size(), c.bytes);
    EXPECT_TRUE(std::all_of(block.data(), block.data() + c.bytes, [](auto b) { return b == 0; }))
        << c.bytes;
    block.data()[c.bytes - 1] = 0xAB;
    EXPECT_EQ(block.data()[c.bytes - 1], 0xAB);
  }
  EXPECT_TRUE(PageMemory(0, PageMemory::Touch::Now).empty());
}

// Only a huge-page-aligned stretch of a mapping can take huge pages; a large block
// that started anywhere else would fault in small pages, one trap for each.
TEST(PageMemory, ALargeBlockStartsOnAHugePageBoundary) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  for (const std::size_t bytes : {std::size_t{2} << 20, std::size_t{1920} * 1080 * 3,
                                  (std::size_t{4} << 20) + 1}) {
    // A small block first, so that the next mapping is unlikely to fall on one by chance.
    const PageMemory small(4096, PageMemory::Touch::Now);
    const PageMemory block(bytes, PageMemory::Touch::OnFirstUse);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % kHugePage, 0u) << bytes;
    EXPECT_EQ(block.size(), bytes);
  }
}

// Small blocks share huge pages: memory a block wrote and gave back is zeros again
// when the page hands it out anew.
TEST(PageMemory, ASmallBlockIsZerosEvenWhereAnEarlierOneWrote) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::uintptr_t written = 0;
  {
    const PageMemory first(kBlock, PageMemory::Touch::Now);
    const PageMemory second(kBlock, PageMemory::Touch::Now);
    std::fill(first.data(), first.data() + kBlock, 0xAB);
    std::fill(second.data(), second.data() + kBlock, 0xCD);
    written = reinterpret_cast<std::uintptr_t>(first.data());
  }
  const PageMemory again(2 * kBlock, PageMemory::Touch::Now);
  EXPECT_TRUE(std::all_of(again.data(), again.data() + 2 * kBlock, [](auto b) { return b == 0; }));
  // Nothing else lives in the page here, so it is handed out from its start again.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again.data()), written);
}

TEST(PageMemory, AMoveHandsThePagesOver) {
  PageMemory first(4096, PageMemory::Touch::Now);
  first.data()[0] = 7;
  const std::uint8_t* pages = first.data();
  PageMemory second(std::move(first));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(first.data(), nullptr);
  EXPECT_EQ(second.data(), pages);
  EXPECT_EQ(second.data()[0], 7);

  PageMemory third(8192, PageMemory::Touch::OnFirstUse);
  third = std::move(second);  // third's own pages are given back
  EXPECT_EQ(third.data(), pages);
  EXPECT_EQ(third.size(), 4096u);
  EXPECT_TRUE(second.empty());
}

}  // namespace
