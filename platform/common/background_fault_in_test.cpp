// Pages faulted in beside the writer: present once the thread is done, still zero,
// and writable by another thread meanwhile.
#include "common/background_fault_in.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using platform::BackgroundFaultIn;
using platform::PageMemory;

// How many of the block's pages the system holds in memory.
std::size_t ResidentPages(const PageMemory& block) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((block.size() + page - 1) / page);
  if (mincore(block.data(), block.size(), resident.data()) != 0) return 0;
  return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                [](unsigned char r) { return r & 1; }));
}

TEST(BackgroundFaultIn, LeavesEveryPagePresentAndZero) {
  // Below the huge-page size, so the pages come only from the thread or from touches.
  const PageMemory block(64 * 4096, PageMemory::Touch::OnFirstUse);
  ASSERT_EQ(ResidentPages(block), 0u);
  { const BackgroundFaultIn faultIn(block); }
  EXPECT_EQ(ResidentPages(block), 64u);
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](auto b) { return b == 0; }));
}

TEST(BackgroundFaultIn, KeepsWhatIsWrittenWhileItRuns) {
  const PageMemory block(std::size_t{32} << 20, PageMemory::Touch::OnFirstUse);
  std::optional<BackgroundFaultIn> faultIn(std::in_place, block);
  for (std::size_t i = 0; i < block.size(); i += 4096) block.data()[i] = static_cast<std::uint8_t>(i >> 12 | 1);
  faultIn.reset();
  for (std::size_t i = 0; i < block.size(); i += 4096) {
    ASSERT_EQ(block.data()[i], static_cast<std::uint8_t>(i >> 12 | 1)) << i;
  }
}

TEST(BackgroundFaultIn, SpreadsOverMoreThreadsWhenPagesComeSlowly) {
  // Five huge pages and a tail of small ones, each part taken as slow, while a writer
  // goes through it.
  const PageMemory block((std::size_t{5} << 21) + 12 * 4096, PageMemory::Touch::OnFirstUse);
  std::optional<BackgroundFaultIn> faultIn(std::in_place, block, std::chrono::microseconds(0));
  for (std::size_t i = 0; i < block.size(); i += 3 * 4096) block.data()[i] = 7;
  faultIn.reset();
  EXPECT_EQ(ResidentPages(block), block.size() / 4096);
  for (std::size_t i = 0; i < block.size(); i += 4096) {
    ASSERT_EQ(block.data()[i], i % (3 * 4096) == 0 ? 7 : 0) << i;
  }
}

}  // namespace
