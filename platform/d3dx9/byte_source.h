// The bytes of an image file at any place: straight from memory when the file is held
// whole, or else read from the file into a window of the source's own, so that however
// large the file, reading it touches no more fresh memory than that window.
#pragma once

#include "common/page_memory.h"
#include "d3dx9/decoded_image.h"
#include "d3dx9/image_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace d3dx9 {

class ByteSource {
 public:
  // Enough for the segments before a photograph's first scan, or a PNG's chunks before
  // its image data, in one window, and few reads of a large file.
  static constexpr std::size_t kWindowBytes = 64 * 1024;

  // At most `windowBytes` at once from memory too, where a reader must see the same
  // windows either way.
  explicit ByteSource(FileBytes whole, std::size_t windowBytes = SIZE_MAX) noexcept
      : whole_(whole), size_(whole.size()), wholeWindowBytes_(windowBytes) {}
  // Throws std::bad_alloc.
  explicit ByteSource(const ImageFile& file, std::size_t windowBytes = kWindowBytes);
  ByteSource(ByteSource&&) noexcept = default;

  // Another source of the same bytes, with a window of its own. Throws std::bad_alloc.
  ByteSource Another() const;

  std::uint64_t size() const noexcept { return size_; }

  // Up to `length` bytes from `offset`, at most a window's worth: fewer where the file
  // or the bytes the window holds end, none past the file's end. Asked each time from
  // where the last run ended, a source over memory and one over the file with windows
  // of the same size give the same runs. Valid until the next call; nullopt when
  // reading failed.
  std::optional<FileBytes> At(std::uint64_t offset, std::size_t length) noexcept;

  // Copies `length` bytes from `offset` into `out`: false where the file ends first or
  // reading fails.
  bool Copy(std::uint64_t offset, std::size_t length, std::uint8_t* out) noexcept;

 private:
  FileBytes whole_;
  std::uint64_t size_;
  std::size_t wholeWindowBytes_ = SIZE_MAX;
  const ImageFile* file_ = nullptr;
  platform::PageMemory window_;
  std::uint64_t windowOffset_ = 0;  // where in the file the window's bytes start
  std::size_t windowFilled_ = 0;
};

}  // namespace d3dx9
