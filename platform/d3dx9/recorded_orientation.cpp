/*
 * Finds the orientation recorded in an image's metadata by walking the container's segments or
 * chunks to an EXIF block, then reading the first directory of the TIFF structure inside.
 * RecordedOrientation picks the walker from the file's leading bytes; the JPEG, PNG and WebP
 * walkers hand their block to TiffOrientation, which a TIFF file reaches directly. Lengths and
 * offsets come from the file, so they are checked against the bytes present before use. Malformed
 * structure ends the search with kNormal, while nullopt from the JPEG and PNG walkers means the
 * bytes could not be had.
 */
#include "d3dx9/recorded_orientation.h"

#include "d3dx9/read_jpeg.h"
#include "d3dx9/read_png.h"

#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace d3dx9 {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// The length is passed in because prefixes such as "Exif\0\0" hold zero bytes, where a C string
// would end.
bool StartsWith(FileBytes bytes, const char* prefix, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// Integers of either byte order, read only within the bytes.
class TiffReader {
 public:
  TiffReader(FileBytes bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
  // Comparing size with what is left after offset avoids the sum offset + size, which could wrap
  // for BigTIFF's 64-bit offsets.
  bool Has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  // Checks no bounds itself, so callers establish the range first. Little-endian bytes are taken
  // last to first: 12 01 gives 0x0112.
  std::uint64_t Read(std::uint64_t offset, int size) const {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint64_t byte = bytes_[offset + (bigEndian_ ? i : size - 1 - i)];
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  FileBytes bytes_;
  bool bigEndian_;
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// WebP: the EXIF chunk of the RIFF container.
Orientation WebpOrientation(FileBytes file) {
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    const std::uint32_t length = std::uint32_t{file[at + 4]} | std::uint32_t{file[at + 5]} << 8 |
                                 std::uint32_t{file[at + 6]} << 16 |
                                 std::uint32_t{file[at + 7]} << 24;
    if (length > file.size() - at - 8) break;
    if (std::memcmp(&file[at], "EXIF", 4) == 0) return TiffOrientation(file.subspan(at + 8, length));
    // An odd chunk is followed by a pad byte its length leaves out: 5 bytes of data advance by 14.
    at += 8 + std::size_t{length} + (length & 1);
  }
  return Orientation::kNormal;
}

bool IsTiff(FileBytes file) {
  return StartsWith(file, "II*\0", 4) || StartsWith(file, "MM\0*", 4) ||
         StartsWith(file, "II+\0", 4) || StartsWith(file, "MM\0+", 4);
}

}  // namespace

Orientation TiffOrientation(FileBytes tiff) {
  // Offsets inside the structure count from its byte-order mark, so the prefix must go first.
  if (StartsWith(tiff, "Exif\0\0", 6)) tiff = tiff.subspan(6);
  if (!IsTiff(tiff) || tiff.size() < 8) return Orientation::kNormal;
  const TiffReader in(tiff, tiff[0] == 'M');
  const bool bigTiff = in.Read(2, 2) == 43;
  // Classic TIFF: 2-byte entry count, 12-byte entries with a 4-byte value field;
  // BigTIFF: 8-byte count, 20-byte entries, 8-byte fields.
  const int countSize = bigTiff ? 8 : 2;
  const int fieldSize = bigTiff ? 8 : 4;
  const std::uint64_t entrySize = 4 + 2 * std::uint64_t(fieldSize);
  const std::uint64_t header = bigTiff ? 16 : 8;
  if (!in.Has(0, header)) return Orientation::kNormal;
  const std::uint64_t ifd = in.Read(bigTiff ? 8 : 4, fieldSize);
  if (!in.Has(ifd, countSize)) return Orientation::kNormal;
  const std::uint64_t entries = in.Read(ifd, countSize);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = ifd + countSize + i * entrySize;
    // Stopping at the first entry that does not fit also bounds the loop when a damaged count is
    // huge.
    if (!in.Has(entry, entrySize)) break;
    if (in.Read(entry, 2) == kOrientationTag && in.Read(entry + 2, 2) == kShortType &&
        in.Read(entry + 4, fieldSize) == 1) {
      // A single short sits in the first two bytes of the value field in either byte order, at
      // entry + 8 in classic TIFF and entry + 12 in BigTIFF.
      return OrientationFromTag(static_cast<std::uint32_t>(in.Read(entry + 4 + fieldSize, 2)));
    }
  }
  return Orientation::kNormal;
}

std::optional<Orientation> RecordedJpegOrientation(FileBytes start) {
  std::size_t at = 2;
  for (;;) {
    if (at + 4 > start.size()) return std::nullopt;
    if (start[at] != 0xFF) return Orientation::kNormal;
    const std::uint8_t marker = start[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return Orientation::kNormal;  // scan, or image end
    const std::size_t length = std::size_t{start[at + 2]} << 8 | start[at + 3];
    // The length counts its own two bytes; a smaller one would make length - 2 wrap below.
    if (length < 2) return Orientation::kNormal;
    if (at + 2 + length > start.size()) return std::nullopt;
    const FileBytes segment = start.subspan(at + 4, length - 2);
    // APP1 also carries other data, such as XMP, so a segment without the EXIF prefix is passed
    // over.
    if (marker == 0xE1 && StartsWith(segment, "Exif\0\0", 6)) return TiffOrientation(segment);
    at += 2 + length;
  }
}

std::optional<Orientation> RecordedPngOrientation(ByteSource& file) {
  std::uint64_t at = 8;
  // The size test comes first because the unsigned subtraction would wrap for a shorter file. The
  // 12 bytes are a chunk's length, type and CRC.
  while (file.size() >= 12 && at <= file.size() - 12) {
    std::uint8_t header[8];
    if (!file.Copy(at, sizeof header, header)) return std::nullopt;
    const std::uint32_t length = BigEndian32(header);
    if (length > file.size() - at - 12) break;
    if (std::memcmp(header + 4, "eXIf", 4) == 0) {
      const std::optional<FileBytes> held = file.At(at + 8, length);
      // Anything less than the whole chunk in one piece is copied out instead.
      if (held && held->size() == length) return TiffOrientation(*held);
      try {
        std::vector<std::uint8_t> data(length);
        if (!file.Copy(at + 8, length, data.data())) return std::nullopt;
        return TiffOrientation(data);
      } catch (const std::bad_alloc&) {
        return std::nullopt;
      }
    }
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    // A 13-byte IHDR at 8 puts the next chunk at 33.
    at += 12 + std::uint64_t{length};
  }
  return Orientation::kNormal;
}

Orientation RecordedOrientation(FileBytes file) {
  // The whole file is given here, so segments running past its end mean a truncated file and count
  // as kNormal.
  if (HasJpegSignature(file)) return RecordedJpegOrientation(file).value_or(Orientation::kNormal);
  if (HasPngSignature(file)) {
    ByteSource source(file);
    return RecordedPngOrientation(source).value_or(Orientation::kNormal);
  }
  if (StartsWith(file, "RIFF", 4) && file.size() >= 12 && std::memcmp(&file[8], "WEBP", 4) == 0) {
    return WebpOrientation(file);
  }
  if (IsTiff(file)) return TiffOrientation(file);
  return Orientation::kNormal;
}

}  // namespace d3dx9
