#include "d3dx9/image_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace d3dx9 {

ImageFile::ImageFile(const char* path) {
  // Non-blocking, so that naming a FIFO cannot hang the open; it is refused below.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (info.st_size == 0) {
      status_ = Status::kEmpty;
    } else if (static_cast<std::uint64_t>(info.st_size) <=
               std::numeric_limits<std::size_t>::max()) {
      const auto size = static_cast<std::size_t>(info.st_size);
      void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapping != MAP_FAILED) {
        mapping_ = mapping;
        size_ = size;
        status_ = Status::kMapped;
      }
    }
  }
  // The mapping keeps the file's pages; the descriptor is no longer needed.
  close(fd);
}

ImageFile::~ImageFile() {
  if (mapping_ != nullptr) munmap(mapping_, size_);
}

FileBytes ImageFile::bytes() const {
  if (mapping_ == nullptr) return {};
  return FileBytes(static_cast<const std::uint8_t*>(mapping_), size_);
}

}  // namespace d3dx9
