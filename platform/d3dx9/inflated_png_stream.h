// A PNG file as libpng reads it while its image data is inflated ahead on a thread of
// its own: the two halves of the decode, inflating and unfiltering, then run at once.
// The stream is the file but for its first run of IDAT chunks, whose place is taken by
// IDAT chunks holding the inflated bytes in stored deflate blocks, so that libpng's own
// inflate only copies them. Every other chunk passes through as it is, and whatever
// ends the inflating here stops libpng in the same way: bad deflate data as a stored
// block that cannot be, data after the end of the deflate stream as a byte after its
// check value, a CRC error or a cut chunk as a failed or short read once the chunk's
// inflated bytes are read (libpng too checks a chunk's CRC only at its end). Neither
// the chunks made here nor the deflate stream's check value need be checked again: the
// reader tells libpng not to check critical chunks' CRCs once it has read the header,
// and the stream fails the read of the CRC of any critical chunk of the file after the
// run whose CRC does not hold, where libpng would refuse it.
#pragma once

#include "common/page_memory.h"
#include "common/thread.h"
#include "d3dx9/byte_source.h"

#include <zlib.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace d3dx9 {

class InflatedPngStream {
 public:
  // Whether the image data of `file` (a PNG) is enough for a second thread to gain
  // more than starting it costs.
  static bool WorthIt(ByteSource& file) noexcept;

  // Starts inflating the first run of IDAT chunks of `file`, which must outlive this
  // and which only Next reads meanwhile; the thread reads the file through a source of
  // its own.
  explicit InflatedPngStream(ByteSource& file) noexcept;
  InflatedPngStream(const InflatedPngStream&) = delete;
  InflatedPngStream& operator=(const InflatedPngStream&) = delete;
  // Stops the inflating wherever it is.
  ~InflatedPngStream();

  // False when the file has no IDAT chunk, or the thread or its memory could not be
  // had: then the file is to be read as it is.
  bool Started() const noexcept { return thread_.Started(); }

  enum class Read { kRead, kRanOut, kFailed };
  // The next `length` bytes of the stream into `out`: kRanOut where the file ends
  // first, kFailed where a critical chunk after the header fails its CRC.
  Read Next(std::uint8_t* out, std::size_t length) noexcept;

 private:
  static constexpr std::size_t kChunks = 16;  // made ahead of the reader at most
  // What follows the chunks made here.
  enum class End { kNone, kRestOfFile, kRanOut, kFailed };
  struct Made {
    std::size_t begin = 0, end = 0;  // the chunk within its slot: length field to CRC
  };
  // Where the inflating is in the file's run of IDAT chunks.
  struct RunPlace {
    std::uint64_t next;           // the next chunk
    std::uint64_t dataAt = 0;     // the rest of the chunk being inflated
    std::uint64_t dataLeft = 0;
    bool inChunk = false;
    std::uint32_t crc = 0;        // of the chunk's type and the data read so far
  };

  void Inflate() noexcept;
  void InflateRun(z_stream& stream) noexcept;
  std::optional<End> FeedInflate(z_stream& stream, RunPlace& place) noexcept;
  std::optional<End> FinishChunk(RunPlace& place) noexcept;
  std::uint8_t* FreeSlot() noexcept;
  void Publish(Made made, End end, std::uint64_t restOfFile) noexcept;
  std::uint8_t* Slot(std::uint64_t index) const noexcept;
  bool TakeChunk() noexcept;
  void GiveBackChunk() noexcept;

  ByteSource& file_;                    // the reader's
  std::optional<ByteSource> inflating_;  // the thread's
  std::uint64_t firstIdat_ = 0;  // where the run of IDAT chunks starts; 0 for none
  platform::PageMemory slots_;
  std::array<Made, kChunks> made_{};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t madeCount_ = 0;   // chunks made; the next goes to slot madeCount_ % kChunks
  std::uint64_t takenCount_ = 0;  // chunks read to their end
  End end_ = End::kNone;
  std::uint64_t restOfFile_ = 0;  // for kRestOfFile, where in the file it starts
  bool stopping_ = false;

  // The reader's own place.
  enum class Phase { kPrefix, kMadeChunks, kRestOfFile, kRanOut, kFailed };
  Phase phase_ = Phase::kPrefix;
  std::uint64_t position_ = 0;  // in the file, in the prefix and the rest
  std::uint64_t wrongCrcAt_ = UINT64_MAX;  // in the rest, a critical chunk's CRC that fails
  const std::uint8_t* reading_ = nullptr;
  std::size_t readFrom_ = 0, readTo_ = 0;  // within the chunk being read

  platform::Thread thread_;  // last: it ends before what it uses goes
};

}  // namespace d3dx9
