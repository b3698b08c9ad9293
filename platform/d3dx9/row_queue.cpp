/*
 * Passes rows between two threads through a ring of fixed chunks, taking the lock at chunk
 * boundaries rather than for each row. The producer repeats NextRow, write, RowDone and ends with
 * Finish; the consumer repeats Take, read, Release until the count is 0.
 */
#include "d3dx9/row_queue.h"

namespace d3dx9 {

RowQueue::RowQueue(std::size_t row_bytes, std::uint32_t rows_per_chunk, std::uint32_t chunks)
    : row_bytes_(row_bytes),
      rows_per_chunk_(rows_per_chunk),
      chunks_(chunks),
      memory_(row_bytes * rows_per_chunk * chunks, win32::PageMemory::Touch::Now),
      counts_(chunks) {}

// Chunks are used in turn: the producer fills chunk produced_ % chunks_ while the
// consumer reads chunk taken_ % chunks_; `ready_` counts the chunks between them.
std::uint8_t* RowQueue::NextRow() noexcept {
  if (!have_chunk_) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || ready_ < chunks_; });
    if (closed_) return nullptr;
    have_chunk_ = true;
    filling_rows_ = 0;
  }
  // Needs no lock, as only the producer changes these two. With 3 chunks of 4 rows, produced_ 4
  // and filling_rows_ 2 give chunk 1, row 6 of the memory.
  const std::size_t chunk = produced_ % chunks_;
  return memory_.data() + ((chunk * rows_per_chunk_ + filling_rows_) * row_bytes_);
}

void RowQueue::RowDone() noexcept {
  if (have_chunk_ && ++filling_rows_ == rows_per_chunk_) Publish(false);
}

void RowQueue::Finish() noexcept { Publish(true); }

void RowQueue::Publish(bool last) noexcept {
  std::lock_guard lock(mutex_);
  // An empty chunk must not go out: its count of 0 would read as the end.
  if (have_chunk_ && filling_rows_ > 0) {
    counts_[produced_ % chunks_] = filling_rows_;
    ++produced_;
    ++ready_;
  }
  have_chunk_ = false;
  finished_ = finished_ || last;
  changed_.notify_all();
}

RowQueue::Chunk RowQueue::Take() noexcept {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return closed_ || taken_ < produced_ || finished_; });
  if (closed_ || taken_ == produced_) return {};
  const std::size_t chunk = taken_ % chunks_;
  return {memory_.data() + chunk * rows_per_chunk_ * row_bytes_, counts_[chunk]};
}

void RowQueue::Release() noexcept {
  std::lock_guard lock(mutex_);
  ++taken_;
  // Lowered here and not in Take, so the producer cannot claim a chunk still being read.
  --ready_;
  changed_.notify_all();
}

void RowQueue::Close() noexcept {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

}  // namespace d3dx9
