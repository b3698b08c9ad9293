// A file read from its start a piece at a time into one buffer, so that however large
// the file, streaming it touches no more fresh memory than that buffer.
#pragma once

#include "common/page_memory.h"
#include "d3dx9/image_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace d3dx9 {

class FilePieces {
 public:
  // Enough for the segments before a photograph's first scan in a piece or two, and
  // few enough reads of a large file.
  static constexpr std::size_t kPieceBytes = 64 * 1024;

  // Throws std::bad_alloc.
  explicit FilePieces(const ImageFile& file, std::size_t pieceBytes = kPieceBytes);

  // The next piece of the file, valid until the next call: empty at its end, nullopt
  // when reading failed.
  std::optional<FileBytes> Next() noexcept;

 private:
  const ImageFile& file_;
  platform::PageMemory buffer_;
  std::uint64_t offset_ = 0;
};

}  // namespace d3dx9
