#include "d3dx9/byte_source.h"

#include <algorithm>
#include <cstring>

namespace d3dx9 {

ByteSource::ByteSource(const ImageFile& file, std::size_t windowBytes)
    : size_(file.size()), file_(&file), window_(windowBytes, platform::PageMemory::Touch::Now) {}

ByteSource ByteSource::Another() const {
  return file_ == nullptr ? ByteSource(whole_, wholeWindowBytes_) : ByteSource(*file_, window_.size());
}

std::optional<FileBytes> ByteSource::At(std::uint64_t offset, std::size_t length) noexcept {
  if (offset >= size_) return FileBytes();
  const std::uint64_t left = size_ - offset;
  if (file_ == nullptr) {
    const std::uint64_t count = std::min<std::uint64_t>({length, left, wholeWindowBytes_});
    return whole_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }
  // What the window holds from `offset` on, else a window read from there: each byte
  // of a file read in order is read once.
  const bool held = offset >= windowOffset_ && offset - windowOffset_ < windowFilled_;
  if (!held) {
    const std::optional<std::size_t> read = file_->ReadAt(offset, window_.data(), window_.size());
    if (!read) return std::nullopt;
    windowOffset_ = offset;
    windowFilled_ = *read;  // short where the file shrank since it was opened
  }
  const std::size_t from = static_cast<std::size_t>(offset - windowOffset_);
  const std::uint64_t count = std::min<std::uint64_t>({length, left, windowFilled_ - from});
  return FileBytes(window_.data() + from, static_cast<std::size_t>(count));
}

bool ByteSource::Copy(std::uint64_t offset, std::size_t length, std::uint8_t* out) noexcept {
  while (length > 0) {
    const std::optional<FileBytes> bytes = At(offset, length);
    if (!bytes || bytes->empty()) return false;
    std::memcpy(out, bytes->data(), bytes->size());
    out += bytes->size();
    offset += bytes->size();
    length -= bytes->size();
  }
  return true;
}

}  // namespace d3dx9
