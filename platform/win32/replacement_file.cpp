/*
 * Writes new content under a temporary name and moves it to the target name by a rename within one
 * open folder. Create opens the folder and the temporary file, Write appends and remembers its
 * first failure, and Commit closes and renames only if nothing failed. Discard is the shared way
 * out for a failed Commit and the destructor; an empty temporary name tells it that there is no
 * file to remove.
 */
#include "win32/replacement_file.h"

#include "win32/last_error.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

// A hidden name that no program picks by itself.
void MakeTemporaryName(char (&name)[24]) {
  std::uint64_t random = 0;
  // Does not wait for the random pool; the process id and an address stand in when it gives
  // nothing. Uniqueness rests on O_EXCL in Open, not on this number.
  if (getrandom(&random, sizeof(random), GRND_NONBLOCK) != sizeof(random)) {
    random = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
             reinterpret_cast<std::uintptr_t>(&name);
  }
  // The mask keeps 48 bits, which are 12 hex digits, so the name takes 19 bytes with its zero.
  std::snprintf(name, sizeof(name), ".~%012llx.tmp",
                static_cast<unsigned long long>(random & 0xFFFFFFFFFFFFu));
}

}  // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::Create(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  // The slash stays on the folder, so "/b.bmp" gives "/" and not an empty path.
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    SetLastErrorFromErrno(EISDIR);
    return nullptr;
  }
  const int folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  // From here on the object owns the folder descriptor, and its destructor closes it on the later
  // failures.
  std::unique_ptr<ReplacementFile> file(new (std::nothrow) ReplacementFile(folderFd, {}));
  if (!file) {
    close(folderFd);
    SetLastErrorFromErrno(ENOMEM);
    return nullptr;
  }
  file->targetName_ = std::move(name);
  struct stat existing {};
  // A failing fstatat is no error here: usually the target does not exist yet.
  if (fstatat(folderFd, file->targetName_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    SetLastErrorWithReason(ERROR_ACCESS_DENIED, "not a regular file");
    return nullptr;
  }
  if (!file->Open()) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  return file;
}

ReplacementFile::ReplacementFile(int folder, std::string target_name) noexcept
    : folder_(folder), targetName_(std::move(target_name)) {
  pending_.folder = folder_;
}

ReplacementFile::~ReplacementFile() {
  Discard();
  close(folder_);
}

bool ReplacementFile::Open() {
  // Registered before the file exists, so that a signal just after openat still finds it. The name
  // is empty until then.
  if (!AddPendingFile(&pending_)) {
    errno = EMFILE;
    return false;
  }
  for (int attempt = 0; attempt < 64; ++attempt) {
    MakeTemporaryName(temporaryName_);
    fd_ = openat(folder_, temporaryName_,
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    // A taken name or an interrupted call is worth another try; other errors would only repeat.
    if (errno != EEXIST && errno != EINTR) break;
  }
  // Saved because the clean-up may change errno, which the caller reads.
  const int error = errno;
  temporaryName_[0] = '\0';
  RemovePendingFile(&pending_);
  errno = error;
  return false;
}

void ReplacementFile::Discard() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temporaryName_[0] != '\0') {
    unlinkat(folder_, temporaryName_, 0);
    RemovePendingFile(&pending_);
    temporaryName_[0] = '\0';
  }
}

bool ReplacementFile::Write(const void* bytes, std::size_t size, std::size_t* written) {
  *written = 0;
  if (fd_ < 0 || writeError_ != 0) {
    SetLastErrorFromErrno(fd_ < 0 ? EBADF : writeError_);
    return false;
  }
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (*written < size) {
    const ssize_t n = write(fd_, next + *written, size - *written);
    if (n < 0 && errno == EINTR) continue;
    // Counts a write of zero bytes as a full disk, since retrying could loop forever.
    if (n <= 0) {
      writeError_ = n < 0 ? errno : ENOSPC;
      SetLastErrorFromErrno(writeError_);
      return false;
    }
    *written += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacementFile::Commit() {
  int error = fd_ < 0 ? EBADF : writeError_;
  // Closed before the rename because close can still report a failed write, and the target must
  // then stay as it was.
  if (error == 0 && close(fd_) != 0) error = errno;
  fd_ = -1;
  if (error == 0 &&
      renameat(folder_, temporaryName_, folder_, targetName_.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    Discard();
    SetLastErrorFromErrno(error);
    return false;
  }
  // Unregistered only after the rename. Clearing the name keeps the destructor from unlinking
  // anything.
  RemovePendingFile(&pending_);
  temporaryName_[0] = '\0';
  return true;
}

}  // namespace win32
