/*
 * Streams a file forward through one buffer, each read overwriting the last piece.
 */
#include "d3dx9/file_pieces.h"

namespace d3dx9 {

FilePieces::FilePieces(const ImageFile& file, std::size_t pieceBytes)
    : file_(file), buffer_(pieceBytes, platform::PageMemory::Touch::Now) {}

std::optional<FileBytes> FilePieces::Next() noexcept {
  const std::optional<std::size_t> read = file_.ReadAt(offset_, buffer_.data(), buffer_.size());
  if (!read) return std::nullopt;
  // Moves by the count actually read, so a short read skips no bytes.
  offset_ += *read;
  return FileBytes(buffer_.data(), *read);
}

}  // namespace d3dx9
