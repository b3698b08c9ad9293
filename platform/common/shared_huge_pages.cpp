#include "common/shared_huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "common/page_mapping.h"

namespace platform {
namespace {

struct HugePage {
  std::uint8_t* base;
  std::size_t liveBlocks;
};

class SharedHugePages {
 public:
  std::uint8_t* Take(std::size_t length) noexcept {
    const std::lock_guard lock(mutex_);
    if (pages_.empty() || taken_ + length > kHugePageBytes) {
      if (!StartNewPage()) return nullptr;
    }
    std::uint8_t* const block = pages_.back().base + taken_;
    // Bytes that a block given back wrote are zeroed; the rest are still fresh.
    if (taken_ < written_) std::memset(block, 0, std::min(length, written_ - taken_));
    taken_ += length;
    written_ = std::max(written_, taken_);
    ++pages_.back().liveBlocks;
    return block;
  }

  bool GiveBack(std::uint8_t* block) noexcept {
    const std::lock_guard lock(mutex_);
    const auto owner = std::find_if(pages_.begin(), pages_.end(), [block](const HugePage& page) {
      return block >= page.base && block < page.base + kHugePageBytes;
    });
    if (owner == pages_.end()) return false;
    if (--owner->liveBlocks > 0) return true;
    if (owner == pages_.end() - 1) {
      taken_ = 0;  // kept, and handed out again from its start
    } else {
      munmap(owner->base, kHugePageBytes);
      pages_.erase(owner);
    }
    return true;
  }

 private:
  bool StartNewPage() noexcept {
    void* const mapping = MapPages(kHugePageBytes);
    if (mapping == nullptr) return false;
    try {
      pages_.reserve(pages_.size() + 1);
    } catch (const std::bad_alloc&) {
      munmap(mapping, kHugePageBytes);
      return false;
    }
    // The page blocks came from so far stays only while blocks of it live.
    if (!pages_.empty() && pages_.back().liveBlocks == 0) {
      munmap(pages_.back().base, kHugePageBytes);
      pages_.pop_back();
    }
    pages_.push_back({static_cast<std::uint8_t*>(mapping), 0});
    taken_ = 0;
    written_ = 0;
    return true;
  }

  std::mutex mutex_;
  std::vector<HugePage> pages_;  // the last is the one blocks are taken from
  std::size_t taken_ = 0;        // bytes of the last page handed out
  std::size_t written_ = 0;      // bytes of the last page ever handed out, so maybe written
};

// Never destroyed: a block may be given back by an object that outlives the statics.
// Null only when even this could not be allocated; then no block is ever taken.
SharedHugePages* Pool() noexcept {
  static SharedHugePages* const pool = new (std::nothrow) SharedHugePages;
  return pool;
}

}  // namespace

std::uint8_t* TakeSharedBlock(std::size_t length) noexcept {
  SharedHugePages* const pool = Pool();
  return pool ? pool->Take(length) : nullptr;
}

bool GiveBackSharedBlock(std::uint8_t* block) noexcept {
  SharedHugePages* const pool = Pool();
  return pool != nullptr && pool->GiveBack(block);
}

}  // namespace platform
