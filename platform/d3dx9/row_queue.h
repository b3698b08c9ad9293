// A bounded queue of decoded rows from the thread that decodes to the thread that
// resamples. Rows travel in chunks of several, so the two threads meet once per chunk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "win32/page_memory.h"

namespace d3dx9 {

class RowQueue {
 public:
  // A chunk of rows ready for the consumer; `count` rows of `row_bytes` each.
  struct Chunk {
    const std::uint8_t* rows = nullptr;
    std::uint32_t count = 0;
  };

  // Room for `chunks` chunks of `rows_per_chunk` rows of `row_bytes` bytes. Allocates
  // all its memory here; throws std::bad_alloc.
  RowQueue(std::size_t row_bytes, std::uint32_t rows_per_chunk, std::uint32_t chunks);

  std::size_t row_bytes() const noexcept { return row_bytes_; }

  // Producer: memory for the next row, waiting for a free chunk when all are full;
  // nullptr once the queue is closed.
  std::uint8_t* NextRow() noexcept;
  // Producer: the row from NextRow is written; a full chunk goes to the consumer.
  void RowDone() noexcept;
  // Producer: no more rows; a partly filled chunk goes to the consumer.
  void Finish() noexcept;

  // Consumer: the oldest chunk not yet taken, waiting for one; count 0 once the
  // producer has finished and every chunk was taken, or the queue is closed.
  Chunk Take() noexcept;
  // Consumer: the chunk from the last Take is read and may be filled again.
  void Release() noexcept;

  // Either side: stops both at once; later calls return at once.
  void Close() noexcept;

 private:
  // Hands the producer's chunk to the consumer; `last` ends the rows.
  void Publish(bool last) noexcept;

  std::size_t row_bytes_;
  std::uint32_t rows_per_chunk_;
  std::uint32_t chunks_;
  win32::PageMemory memory_;  // every chunk is written, so faulted in at once
  std::vector<std::uint32_t> counts_;  // rows in each ready chunk

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t ready_ = 0;     // chunks filled and not yet released
  std::uint32_t produced_ = 0;  // chunks handed to the consumer, ever
  std::uint32_t taken_ = 0;     // chunks taken by the consumer, ever
  std::uint32_t filling_rows_ = 0;  // rows in the producer's current chunk
  bool have_chunk_ = false;         // the producer holds a free chunk
  bool finished_ = false;
  bool closed_ = false;
};

}  // namespace d3dx9
