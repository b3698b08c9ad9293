#include "d3dx9/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

namespace d3dx9 {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ImageFile::ImageFile(const char* path) {
  // Non-blocking, so that naming a FIFO cannot hang the open; it is refused below.
  const Descriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (file.get() < 0 || fstat(file.get(), &info) != 0) {
    error_ = errno;
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    status_ = Status::kNotRegular;
    return;
  }
  if (info.st_size == 0) {
    status_ = Status::kEmpty;
    return;
  }
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) {
    error_ = EFBIG;
    return;
  }
  const auto expected = static_cast<std::size_t>(info.st_size);
  try {
    contents_ = platform::PageMemory(expected, platform::PageMemory::Touch::Now);
  } catch (const std::bad_alloc&) {
    error_ = ENOMEM;
    return;
  }
  // A file that shrinks meanwhile gives what it still held; one that grows, what it
  // held when it was opened.
  while (size_ < expected) {
    const ssize_t n = read(file.get(), contents_.data() + size_, expected - size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      return;
    }
    if (n == 0) break;
    size_ += static_cast<std::size_t>(n);
  }
  status_ = size_ == 0 ? Status::kEmpty : Status::kRead;
}

}  // namespace d3dx9
