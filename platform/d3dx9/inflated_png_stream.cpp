#include "d3dx9/inflated_png_stream.h"

#include <algorithm>
#include <array>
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

struct ChunkHeader {
  std::uint32_t length;
  std::array<std::uint8_t, 4> type;

  bool Is(const char* name) const { return std::memcmp(type.data(), name, 4) == 0; }
  bool IsCritical() const { return (type[0] & 0x20) == 0; }  // the first letter's case
};

// The header of the chunk at `at`, if the file holds it.
std::optional<ChunkHeader> HeaderAt(ByteSource& file, std::uint64_t at) {
  std::uint8_t bytes[kChunkHeaderBytes];
  if (!file.Copy(at, sizeof bytes, bytes)) return std::nullopt;
  ChunkHeader header{BigEndian32(bytes), {}};
  std::memcpy(header.type.data(), bytes + 4, 4);
  return header;
}

// Where the chunk at `at` of `file` ends, past its CRC, if the file holds its header
// and its length is one PNG allows; its header in `header`.
std::optional<std::uint64_t> ChunkEnd(ByteSource& file, std::uint64_t at, ChunkHeader* header) {
  const std::optional<ChunkHeader> read = HeaderAt(file, at);
  if (!read || read->length > kMaxChunkLength) return std::nullopt;
  *header = *read;
  return at + kChunkHeaderBytes + read->length + kCrcBytes;
}

// Where the first IDAT chunk starts, past the signature; 0 when no chunk before one
// can be walked over.
std::uint64_t FindFirstIdat(ByteSource& file) {
  std::uint64_t at = kSignatureBytes;
  ChunkHeader header{};
  for (std::optional<std::uint64_t> end; (end = ChunkEnd(file, at, &header)); at = *end) {
    if (header.Is("IDAT")) return at;
  }
  return 0;
}

// CRC-32 of `length` bytes of `file` from `at` on, added to `crc`; nullopt where the
// file ends first.
std::optional<std::uint32_t> AddCrc(ByteSource& file, std::uint64_t at, std::uint64_t length,
                                    std::uint32_t crc) {
  while (length > 0) {
    const std::optional<FileBytes> bytes = file.At(at, static_cast<std::size_t>(length));
    if (!bytes || bytes->empty()) return std::nullopt;
    crc = static_cast<std::uint32_t>(crc32(crc, bytes->data(), static_cast<uInt>(bytes->size())));
    at += bytes->size();
    length -= bytes->size();
  }
  return crc;
}

std::uint32_t CrcOfType(const ChunkHeader& header) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), header.type.data(), 4));
}

// Whether a chunk's CRC holds: `crc` is that of its type and of its data before `at`,
// `length` bytes of data are left from `at` on, and the CRC follows them. Nullopt where
// the file ends first.
std::optional<bool> CrcHolds(ByteSource& file, std::uint64_t at, std::uint64_t length,
                             std::uint32_t crc) {
  const std::optional<std::uint32_t> whole = AddCrc(file, at, length, crc);
  std::uint8_t stored[kCrcBytes];
  if (!whole || !file.Copy(at + length, sizeof stored, stored)) return std::nullopt;
  return BigEndian32(stored) == *whole;
}

// Where in `file` the CRC lies of the first critical chunk from `at` on, up to IEND,
// whose CRC does not hold; UINT64_MAX for none. libpng stops at a cut chunk or a length
// over the limit, and so does this.
std::uint64_t FirstWrongCriticalCrc(ByteSource& file, std::uint64_t at) {
  ChunkHeader header{};
  for (std::optional<std::uint64_t> end;
       (end = ChunkEnd(file, at, &header)) && *end <= file.size(); at = *end) {
    if (header.IsCritical()) {
      const std::optional<bool> holds =
          CrcHolds(file, at + kChunkHeaderBytes, header.length, CrcOfType(header));
      if (!holds) break;  // the file shrank: its reading runs out
      if (!*holds) return *end - kCrcBytes;
    }
    if (header.Is("IEND")) break;
  }
  return UINT64_MAX;
}

}  // namespace

bool InflatedPngStream::WorthIt(ByteSource& file) noexcept {
  std::uint64_t compressed = 0;
  ChunkHeader header{};
  std::optional<std::uint64_t> end;
  for (std::uint64_t at = FindFirstIdat(file); at != 0 && compressed < kWorthInflatingAhead &&
                                               (end = ChunkEnd(file, at, &header)) && header.Is("IDAT");
       at = *end) {
    compressed += *end - at;
  }
  return compressed >= kWorthInflatingAhead;
}

InflatedPngStream::InflatedPngStream(ByteSource& file) noexcept : file_(file) {
  firstIdat_ = FindFirstIdat(file);
  if (firstIdat_ == 0) return;
  try {
    inflating_.emplace(file.Another());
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

// Gives the inflating the next of the run's data, each chunk's CRC checked at its end
// as libpng checks it; otherwise what stops the run.
std::optional<InflatedPngStream::End> InflatedPngStream::FeedInflate(z_stream& stream,
                                                                     RunPlace& place) noexcept {
  for (;;) {
    if (place.inChunk && place.dataLeft > 0) {
      const std::optional<FileBytes> bytes =
          inflating_->At(place.dataAt, static_cast<std::size_t>(place.dataLeft));
      if (!bytes || bytes->empty()) return End::kRanOut;
      place.crc = static_cast<std::uint32_t>(
          crc32(place.crc, bytes->data(), static_cast<uInt>(bytes->size())));
      place.dataAt += bytes->size();
      place.dataLeft -= bytes->size();
      stream.next_in = const_cast<Bytef*>(bytes->data());
      stream.avail_in = static_cast<uInt>(bytes->size());
      return std::nullopt;
    }
    if (place.inChunk) {
      if (const std::optional<End> stop = FinishChunk(place)) return stop;
    }
    const std::optional<ChunkHeader> header = HeaderAt(*inflating_, place.next);
    if (!header) return End::kRanOut;
    // libpng meets another chunk itself, wanting more data or not, and refuses a length
    // over the limit from the header alone.
    if (!header->Is("IDAT") || header->length > kMaxChunkLength) return End::kRestOfFile;
    const std::uint64_t data = place.next + kChunkHeaderBytes;
    place = RunPlace{data + header->length + kCrcBytes, data, header->length, true, CrcOfType(*header)};
  }
}

// Reads the rest of the chunk being inflated and checks its CRC: kRanOut where the
// file ends first, kFailed when it does not hold.
std::optional<InflatedPngStream::End> InflatedPngStream::FinishChunk(RunPlace& place) noexcept {
  const std::optional<bool> holds = CrcHolds(*inflating_, place.dataAt, place.dataLeft, place.crc);
  place.inChunk = false;
  if (!holds) return End::kRanOut;
  if (!*holds) return End::kFailed;
  return std::nullopt;
}

// Fills slot after slot with what the run's chunks inflate to, until the deflate stream
// ends or cannot go on.
void InflatedPngStream::InflateRun(z_stream& stream) noexcept {
  RunPlace place{firstIdat_};
  bool first = true;
  for (;;) {
    std::uint8_t* const slot = FreeSlot();
    if (slot == nullptr) return;  // stopping
    stream.next_out = slot + kInflatedAt;
    stream.avail_out = kMaxStoredBytes;
    std::optional<End> end;
    bool ended = false, bad = false, moreAfterEnd = false;
    while (stream.avail_out > 0 && !end) {
      if (stream.avail_in == 0) {
        end = FeedInflate(stream, place);
        continue;
      }
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended = true;
        moreAfterEnd = stream.avail_in > 0 || place.dataLeft > 0;
        end = FinishChunk(place).value_or(End::kRestOfFile);
      } else if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_in == 0)) {
        // libpng takes bad data after the image's last row for a warning, and goes on
        // to the chunk's CRC.
        bad = true;
        end = FinishChunk(place).value_or(End::kRestOfFile);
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
      if (moreAfterEnd) *after++ = 0;  // the chunk held more after the stream's end
    } else if (bad) {
      std::memset(after, 0, kStoredBlockHeaderBytes);  // lengths that do not match
      after += kStoredBlockHeaderBytes;
    }
    const std::size_t length = static_cast<std::size_t>(after - chunk) - kChunkHeaderBytes;
    PutBigEndian32(static_cast<std::uint32_t>(length), chunk);
    std::memcpy(chunk + 4, "IDAT", 4);
    PutBigEndian32(0, after);  // not checked: see the header
    first = false;
    Publish({begin, static_cast<std::size_t>(after + kCrcBytes - slot)}, end.value_or(End::kNone),
            place.next);
    if (end) return;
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
void InflatedPngStream::Publish(Made made, End end, std::uint64_t restOfFile) noexcept {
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
    std::size_t count = 0;
    switch (phase_) {
      case Phase::kPrefix:
        count = static_cast<std::size_t>(std::min<std::uint64_t>(length, firstIdat_ - position_));
        if (!file_.Copy(position_, count, out)) return Read::kRanOut;
        position_ += count;
        if (position_ == firstIdat_) phase_ = Phase::kMadeChunks;
        break;
      case Phase::kMadeChunks:
        if (reading_ == nullptr && !TakeChunk()) continue;
        count = std::min(length, readTo_ - readFrom_);
        std::memcpy(out, reading_ + readFrom_, count);
        readFrom_ += count;
        if (readFrom_ == readTo_) GiveBackChunk();
        break;
      case Phase::kRestOfFile:
        if (position_ > file_.size() || file_.size() - position_ < length) return Read::kRanOut;
        if (wrongCrcAt_ != UINT64_MAX && position_ + length > wrongCrcAt_ &&
            position_ < wrongCrcAt_ + kCrcBytes) {
          return Read::kFailed;
        }
        if (!file_.Copy(position_, length, out)) return Read::kRanOut;
        count = length;
        position_ += count;
        break;
      case Phase::kRanOut:
        return Read::kRanOut;
      case Phase::kFailed:
        return Read::kFailed;
    }
    out += count;
    length -= count;
  }
  return Read::kRead;
}

}  // namespace d3dx9
