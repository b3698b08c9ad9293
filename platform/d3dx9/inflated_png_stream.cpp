#include "d3dx9/inflated_png_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace d3dx9 {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkHeaderBytes = 8;  // length, type
constexpr std::size_t kCrcBytes = 4;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;  // PNG's own limit

// Below this much compressed image data the decode takes about as long as a thread
// takes to start; the 1 ms of 256 x 256 photographs gains nothing measurable.
constexpr std::size_t kWorthInflatingAhead = 256 * 1024;

// A slot holds one chunk: its header, the deflate stream's own two-byte header before
// the first block, one stored block of up to 65,535 inflated bytes, then room for the
// last empty block, the check value and one byte after it, and the CRC.
constexpr std::size_t kStoredBlockHeaderBytes = 5;
constexpr std::size_t kMaxStoredBytes = 65535;
constexpr std::size_t kInflatedAt = kChunkHeaderBytes + 2 + kStoredBlockHeaderBytes;
constexpr std::size_t kSlotBytes = kInflatedAt + kMaxStoredBytes + 5 + 4 + 1 + kCrcBytes;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void PutBigEndian32(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// A stored block's header: final or not, then its length and the length's complement.
void PutStoredBlockHeader(bool last, std::size_t length, std::uint8_t* out) {
  out[0] = last ? 1 : 0;
  out[1] = static_cast<std::uint8_t>(length);
  out[2] = static_cast<std::uint8_t>(length >> 8);
  out[3] = static_cast<std::uint8_t>(~length);
  out[4] = static_cast<std::uint8_t>(~length >> 8);
}

bool IsIdat(const std::uint8_t* chunk) { return std::memcmp(chunk + 4, "IDAT", 4) == 0; }

// Where the chunk at `at` of `file` ends, past its CRC, if the file holds its header
// and its length is one PNG allows.
std::optional<std::size_t> ChunkEnd(FileBytes file, std::size_t at) {
  if (at > file.size() || file.size() - at < kChunkHeaderBytes) return std::nullopt;
  const std::uint32_t length = BigEndian32(file.data() + at);
  if (length > kMaxChunkLength) return std::nullopt;
  return at + kChunkHeaderBytes + length + kCrcBytes;
}

// Where the first IDAT chunk starts, past the signature; 0 when no chunk before one
// can be walked over.
std::size_t FindFirstIdat(FileBytes file) {
  std::size_t at = kSignatureBytes;
  for (std::optional<std::size_t> end; (end = ChunkEnd(file, at)); at = *end) {
    if (IsIdat(file.data() + at)) return at;
  }
  return 0;
}

// Whether the CRC of a chunk the file holds whole matches its type and data.
bool CrcHolds(const std::uint8_t* chunk) {
  const std::uint32_t length = BigEndian32(chunk);
  return crc32(crc32(0, nullptr, 0), chunk + 4, 4 + length) ==
         BigEndian32(chunk + kChunkHeaderBytes + length);
}

// Where in `file` the CRC lies of the first critical chunk from `at` on, up to IEND,
// whose CRC does not hold; SIZE_MAX for none. libpng stops at a cut chunk or a length
// over the limit, and so does this.
std::size_t FirstWrongCriticalCrc(FileBytes file, std::size_t at) {
  for (std::optional<std::size_t> end; (end = ChunkEnd(file, at)) && *end <= file.size(); at = *end) {
    const std::uint8_t* chunk = file.data() + at;
    const bool critical = (chunk[4] & 0x20) == 0;  // the first letter's case
    if (critical && !CrcHolds(chunk)) return *end - kCrcBytes;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
  }
  return SIZE_MAX;
}

// How the next chunk of the file at `at` goes on the run of IDAT chunks.
enum class Next { kIdat, kNotIdat, kCut, kBadCrc };

Next ExamineChunk(FileBytes file, std::size_t at) {
  if (at > file.size() || file.size() - at < kChunkHeaderBytes) return Next::kCut;
  const std::uint8_t* chunk = file.data() + at;
  // libpng refuses a length over the limit from the header alone.
  if (!IsIdat(chunk) || BigEndian32(chunk) > kMaxChunkLength) return Next::kNotIdat;
  const std::uint32_t length = BigEndian32(chunk);
  if (file.size() - at - kChunkHeaderBytes < std::size_t{length} + kCrcBytes) return Next::kCut;
  return CrcHolds(chunk) ? Next::kIdat : Next::kBadCrc;
}

}  // namespace

bool InflatedPngStream::WorthIt(FileBytes file) noexcept {
  std::size_t compressed = 0;
  std::optional<std::size_t> end;
  for (std::size_t at = FindFirstIdat(file); at != 0 && (end = ChunkEnd(file, at)) &&
                                             IsIdat(file.data() + at);
       at = *end) {
    compressed += *end - at;
  }
  return compressed >= kWorthInflatingAhead;
}

InflatedPngStream::InflatedPngStream(FileBytes file) noexcept : file_(file) {
  firstIdat_ = FindFirstIdat(file);
  if (firstIdat_ == 0) return;
  try {
    slots_ = platform::PageMemory(kChunks * kSlotBytes, platform::PageMemory::Touch::Now);
  } catch (const std::bad_alloc&) {
    return;
  }
  thread_ = platform::Thread::Run<&InflatedPngStream::Inflate>(this);
}

InflatedPngStream::~InflatedPngStream() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
}

std::uint8_t* InflatedPngStream::Slot(std::uint64_t index) const noexcept {
  return slots_.data() + (index % kChunks) * kSlotBytes;
}

void InflatedPngStream::Inflate() noexcept {
  z_stream stream{};
  // As libpng inflates image data: the window the stream's own header gives.
  if (inflateInit2(&stream, 0) != Z_OK) {
    Publish({}, End::kFailed, 0);
    return;
  }
  InflateRun(stream);
  inflateEnd(&stream);
}

// Fills slot after slot with what the run's chunks inflate to, each chunk checked
// before its data is used, until the deflate stream ends or cannot go on.
void InflatedPngStream::InflateRun(z_stream& stream) noexcept {
  std::size_t next = firstIdat_;  // the file's next chunk
  bool first = true;
  for (;;) {
    std::uint8_t* const slot = FreeSlot();
    if (slot == nullptr) return;  // stopping
    stream.next_out = slot + kInflatedAt;
    stream.avail_out = kMaxStoredBytes;
    End end = End::kNone;
    bool ended = false, bad = false;
    while (stream.avail_out > 0 && end == End::kNone) {
      if (stream.avail_in == 0) {
        switch (ExamineChunk(file_, next)) {
          case Next::kIdat: {
            const std::uint32_t length = BigEndian32(file_.data() + next);
            stream.next_in = const_cast<Bytef*>(file_.data() + next + kChunkHeaderBytes);
            stream.avail_in = length;
            next += kChunkHeaderBytes + length + kCrcBytes;
            continue;
          }
          case Next::kNotIdat:  // libpng meets it itself, wanting more data or not
            end = End::kRestOfFile;
            continue;
          case Next::kCut:
            end = End::kRanOut;
            continue;
          case Next::kBadCrc:
            end = End::kFailed;
            continue;
        }
      }
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended = true;
        end = End::kRestOfFile;
      } else if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_in == 0)) {
        bad = true;
        end = End::kRestOfFile;
      }
    }

    // The chunk: the stream's header first, one stored block of what was inflated,
    // then whatever says how the stream went on.
    const std::size_t inflated = kMaxStoredBytes - stream.avail_out;
    const std::size_t begin = first ? 0 : 2;
    std::uint8_t* const chunk = slot + begin;
    if (first) {
      slot[kChunkHeaderBytes] = 0x78;  // deflate, 32 KiB window
      slot[kChunkHeaderBytes + 1] = 0x01;
    }
    PutStoredBlockHeader(false, inflated, slot + kInflatedAt - kStoredBlockHeaderBytes);
    std::uint8_t* after = slot + kInflatedAt + inflated;
    if (ended) {
      PutStoredBlockHeader(true, 0, after);
      PutBigEndian32(static_cast<std::uint32_t>(stream.adler), after + kStoredBlockHeaderBytes);
      after += kStoredBlockHeaderBytes + 4;
      if (stream.avail_in > 0) *after++ = 0;  // the chunk held more after the stream's end
    } else if (bad) {
      std::memset(after, 0, kStoredBlockHeaderBytes);  // lengths that do not match
      after += kStoredBlockHeaderBytes;
    }
    const std::size_t length = static_cast<std::size_t>(after - chunk) - kChunkHeaderBytes;
    PutBigEndian32(static_cast<std::uint32_t>(length), chunk);
    std::memcpy(chunk + 4, "IDAT", 4);
    PutBigEndian32(0, after);  // not checked: see the header
    first = false;
    Publish({begin, static_cast<std::size_t>(after + kCrcBytes - slot)}, end, next);
    if (end != End::kNone) return;
  }
}

std::uint8_t* InflatedPngStream::FreeSlot() noexcept {
  std::unique_lock lock(mutex_);
  // With every slot full, the reader is let free half of them before this goes on: on
  // a virtual machine a wake-up costs about as much as inflating a slot.
  if (madeCount_ - takenCount_ == kChunks) {
    changed_.wait(lock, [this] { return madeCount_ - takenCount_ <= kChunks / 2 || stopping_; });
  }
  return stopping_ ? nullptr : Slot(madeCount_);
}

// The chunk just made in the next slot, and, unless kNone, what follows it.
void InflatedPngStream::Publish(Made made, End end, std::size_t restOfFile) noexcept {
  {
    const std::lock_guard lock(mutex_);
    if (made.end > made.begin) made_[madeCount_++ % kChunks] = made;
    end_ = end;
    restOfFile_ = restOfFile;
  }
  changed_.notify_one();
}

bool InflatedPngStream::TakeChunk() noexcept {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return madeCount_ > takenCount_ || end_ != End::kNone; });
  if (madeCount_ > takenCount_) {
    const Made made = made_[takenCount_ % kChunks];
    reading_ = Slot(takenCount_);
    readFrom_ = made.begin;
    readTo_ = made.end;
    return true;
  }
  switch (end_) {
    case End::kRestOfFile:
      phase_ = Phase::kRestOfFile;
      position_ = restOfFile_;
      wrongCrcAt_ = FirstWrongCriticalCrc(file_, restOfFile_);
      break;
    case End::kRanOut:
      phase_ = Phase::kRanOut;
      break;
    default:
      phase_ = Phase::kFailed;
  }
  return false;
}

void InflatedPngStream::GiveBackChunk() noexcept {
  {
    const std::lock_guard lock(mutex_);
    ++takenCount_;
  }
  reading_ = nullptr;
  changed_.notify_one();
}

InflatedPngStream::Read InflatedPngStream::Next(std::uint8_t* out, std::size_t length) noexcept {
  while (length > 0) {
    const std::uint8_t* from = nullptr;
    std::size_t count = 0;
    switch (phase_) {
      case Phase::kPrefix:
        from = file_.data() + position_;
        count = std::min(length, firstIdat_ - position_);
        position_ += count;
        if (position_ == firstIdat_) phase_ = Phase::kMadeChunks;
        break;
      case Phase::kMadeChunks:
        if (reading_ == nullptr && !TakeChunk()) continue;
        from = reading_ + readFrom_;
        count = std::min(length, readTo_ - readFrom_);
        readFrom_ += count;
        break;
      case Phase::kRestOfFile:
        if (file_.size() - position_ < length) return Read::kRanOut;
        if (position_ + length > wrongCrcAt_ && position_ < wrongCrcAt_ + kCrcBytes) {
          return Read::kFailed;
        }
        from = file_.data() + position_;
        count = length;
        position_ += count;
        break;
      case Phase::kRanOut:
        return Read::kRanOut;
      case Phase::kFailed:
        return Read::kFailed;
    }
    std::memcpy(out, from, count);
    out += count;
    length -= count;
    if (phase_ == Phase::kMadeChunks && reading_ != nullptr && readFrom_ == readTo_) GiveBackChunk();
  }
  return Read::kRead;
}

}  // namespace d3dx9
