// An image file opened for reading, read at any place or whole into memory. It is read
// rather than mapped: a mapped file that shrinks under the program (an editor saving it
// anew, a removed medium) would end the process with SIGBUS, while a read just ends
// early and gives what was there.
#pragma once

#include "d3dx9/decoded_image.h"
#include "common/page_memory.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace d3dx9 {

class ImageFile {
 public:
  enum class Status { kOpen, kRead, kUnreadable, kNotRegular, kEmpty };

  // Opens `path`. A file that cannot be opened is kUnreadable, with systemError()
  // saying why; a folder, FIFO or device is kNotRegular.
  explicit ImageFile(const char* path);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  Status status() const { return status_; }
  // The errno of a kUnreadable file.
  int systemError() const { return error_; }
  // How many bytes the file had when it was opened; what grows later is not read.
  std::uint64_t size() const { return size_; }

  // Up to `length` bytes from `offset` into `out`: how many were read, fewer only where
  // the file ends, or nullopt when reading failed.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const;

  // Reads the whole file into memory. A file that shrank meanwhile gives what it still
  // held. False, with status() kUnreadable or kEmpty, when nothing could be read.
  bool ReadWhole();
  // The file's bytes as read; empty unless status() is kRead.
  FileBytes bytes() const { return FileBytes(contents_.data(), bytesRead_); }

 private:
  Status status_ = Status::kUnreadable;
  int error_ = 0;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
  platform::PageMemory contents_;
  std::size_t bytesRead_ = 0;
};

}  // namespace d3dx9
