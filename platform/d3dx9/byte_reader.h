// A bounded little-endian cursor over a file held in memory, and the checked size
// arithmetic every image reader uses before it allocates.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstdint>
#include <optional>

namespace d3dx9 {

// a * b, or nullopt when the product does not fit in 64 bits.
inline std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// a + b, or nullopt when the sum does not fit in 64 bits.
inline std::optional<std::uint64_t> CheckedAdd(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

// Reads forward through `bytes`; every read that would pass the end reads nothing,
// leaves the position where it was and returns false.
class ByteReader {
 public:
  explicit ByteReader(FileBytes bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t position() const { return position_; }
  std::uint64_t remaining() const { return bytes_.size() - position_; }

  // Moves to `position` (the end itself is allowed).
  bool Seek(std::uint64_t position) {
    if (position > bytes_.size()) return false;
    position_ = position;
    return true;
  }
  bool Skip(std::uint64_t count) {
    if (count > remaining()) return false;
    position_ += count;
    return true;
  }

  // The next byte, without moving past it.
  bool PeekU8(std::uint8_t& out) const {
    if (remaining() < 1) return false;
    out = bytes_[position_];
    return true;
  }
  bool ReadU8(std::uint8_t& out) {
    if (remaining() < 1) return false;
    out = bytes_[position_++];
    return true;
  }
  bool ReadU16(std::uint16_t& out) {
    if (remaining() < 2) return false;
    out = static_cast<std::uint16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
    position_ += 2;
    return true;
  }
  bool ReadU16BigEndian(std::uint16_t& out) {
    if (remaining() < 2) return false;
    out = static_cast<std::uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
    position_ += 2;
    return true;
  }
  bool ReadU32(std::uint32_t& out) {
    if (remaining() < 4) return false;
    out = static_cast<std::uint32_t>(bytes_[position_]) |
          static_cast<std::uint32_t>(bytes_[position_ + 1]) << 8 |
          static_cast<std::uint32_t>(bytes_[position_ + 2]) << 16 |
          static_cast<std::uint32_t>(bytes_[position_ + 3]) << 24;
    position_ += 4;
    return true;
  }
  bool ReadI32(std::int32_t& out) {
    std::uint32_t bits = 0;
    if (!ReadU32(bits)) return false;
    out = static_cast<std::int32_t>(bits);
    return true;
  }
  // The next `count` bytes as a view into the file.
  bool ReadBytes(std::uint64_t count, FileBytes& out) {
    if (count > remaining()) return false;
    out = bytes_.subspan(position_, count);
    position_ += count;
    return true;
  }

 private:
  FileBytes bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace d3dx9
