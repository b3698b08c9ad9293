/*
 * Opens a regular file, notes its size and serves reads clipped to that size. The constructor
 * settles the status; ReadWhole later moves kOpen to kRead, kEmpty or kUnreadable, fetching the
 * bytes through ReadAt. The descriptor stays open until destruction, so ReadAt works before and
 * after ReadWhole.
 */
#include "d3dx9/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

namespace d3dx9 {

ImageFile::ImageFile(const char* path) {
  // Non-blocking, so that naming a FIFO cannot hang the open; it is refused below.
  descriptor_ = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  // A failed open skips fstat, so errno is still the one open set.
  if (descriptor_ < 0 || fstat(descriptor_, &info) != 0) {
    error_ = errno;
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    status_ = Status::kNotRegular;
    return;
  }
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) {
    error_ = EFBIG;
    return;
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  status_ = size_ == 0 ? Status::kEmpty : Status::kOpen;
}

ImageFile::~ImageFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::optional<std::size_t> ImageFile::ReadAt(std::uint64_t offset, std::uint8_t* out,
                                             std::size_t length) const {
  // Keeps the subtraction below from wrapping. A file that was not opened has size 0, so it reads
  // as 0 bytes, not nullopt.
  if (offset >= size_) return 0;
  if (length > size_ - offset) length = static_cast<std::size_t>(size_ - offset);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(descriptor_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // The file shrank after it was opened; what came before counts.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool ImageFile::ReadWhole() {
  // A repeated call reads nothing and gives the first call's answer.
  if (status_ != Status::kOpen) return status_ == Status::kRead;
  try {
    contents_ = platform::PageMemory(static_cast<std::size_t>(size_), platform::PageMemory::Touch::Now);
  } catch (const std::bad_alloc&) {
    error_ = ENOMEM;
    status_ = Status::kUnreadable;
    return false;
  }
  const std::optional<std::size_t> read = ReadAt(0, contents_.data(), contents_.size());
  if (!read) {
    error_ = errno;
    status_ = Status::kUnreadable;
    return false;
  }
  bytesRead_ = *read;
  status_ = bytesRead_ == 0 ? Status::kEmpty : Status::kRead;
  return status_ == Status::kRead;
}

}  // namespace d3dx9
