// An image file read whole into memory. It is read rather than mapped: a mapped file
// that shrinks under the program (an editor saving it anew, a removed medium) would end
// the process with SIGBUS, while a read just ends early and gives what was there.
#pragma once

#include "d3dx9/decoded_image.h"
#include "common/page_memory.h"

#include <cstddef>

namespace d3dx9 {

class ImageFile {
 public:
  enum class Status { kRead, kUnreadable, kNotRegular, kEmpty };

  // Reads `path`. A file that cannot be opened or read is kUnreadable, with
  // systemError() saying why; a folder, FIFO or device is kNotRegular.
  explicit ImageFile(const char* path);
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  Status status() const { return status_; }
  // The errno of a kUnreadable file.
  int systemError() const { return error_; }
  // The file's bytes as read; empty unless status() is kRead.
  FileBytes bytes() const { return FileBytes(contents_.data(), size_); }

 private:
  Status status_ = Status::kUnreadable;
  int error_ = 0;
  platform::PageMemory contents_;
  std::size_t size_ = 0;
};

}  // namespace d3dx9
