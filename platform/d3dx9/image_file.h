// An image file opened for shared reading and mapped whole, read-only, for the
// lifetime of the object.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstddef>

namespace d3dx9 {

class ImageFile {
 public:
  enum class Status { kMapped, kUnreadable, kEmpty };

  // Opens and maps `path`; anything but a readable regular file is kUnreadable.
  explicit ImageFile(const char* path);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  Status status() const { return status_; }
  // The whole file while the object lives; empty unless status() is kMapped.
  FileBytes bytes() const;

 private:
  Status status_ = Status::kUnreadable;
  void* mapping_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace d3dx9
