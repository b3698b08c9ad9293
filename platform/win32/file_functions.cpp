// CreateFileA, WriteFile and CloseHandle over POSIX file descriptors. Handles
// are looked up in a table of the files this process opened, so a wrong or closed
// handle fails cleanly. Only the creation dispositions CREATE_NEW, CREATE_ALWAYS
// and OPEN_EXISTING and synchronous writes are covered; directories are refused.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class OpenFiles {
 public:
  HANDLE Add(int fd) {
    const std::uintptr_t handle = nextHandle_;
    nextHandle_ += kHandleStep;
    descriptors_.emplace(handle, fd);
    return reinterpret_cast<HANDLE>(handle);
  }
  // The descriptor behind the handle, or -1.
  int Find(HANDLE handle) const {
    const auto found = descriptors_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == descriptors_.end() ? -1 : found->second;
  }
  void Remove(HANDLE handle) { descriptors_.erase(reinterpret_cast<std::uintptr_t>(handle)); }

 private:
  // A top byte that no user-space address and no GDI handle has; never reused.
  static constexpr std::uintptr_t kFirstHandle =
      (std::uintptr_t{0x6F} << (8 * sizeof(void*) - 8)) | 0x10;
  static constexpr std::uintptr_t kHandleStep = 0x10;

  std::unordered_map<std::uintptr_t, int> descriptors_;
  std::uintptr_t nextHandle_ = kFirstHandle;
};

OpenFiles& ProcessFiles() {
  static OpenFiles files;
  return files;
}

int AccessFlags(DWORD access) {
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  if (read && write) return O_RDWR;
  if (write) return O_WRONLY;
  if (read) return O_RDONLY;
  return -1;
}

int DispositionFlags(DWORD disposition) {
  switch (disposition) {
    case CREATE_NEW:
      return O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
      return O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
      return 0;
  }
  return -1;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE hTemplateFile) {
  const int access = AccessFlags(dwDesiredAccess);
  const int disposition = DispositionFlags(dwCreationDisposition);
  if (!lpFileName || *lpFileName == '\0' || access < 0 || disposition < 0 || hTemplateFile) {
    return INVALID_HANDLE_VALUE;
  }
  int fd;
  do {
    fd = open(lpFileName, access | disposition | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return ProcessFiles().Add(fd);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  const int fd = ProcessFiles().Find(hFile);
  if (fd < 0 || lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite > 0)) return FALSE;
  const auto* bytes = static_cast<const std::uint8_t*>(lpBuffer);
  DWORD written = 0;
  while (written < nNumberOfBytesToWrite) {
    const ssize_t n = write(fd, bytes + written, nNumberOfBytesToWrite - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = written;
  return written == nNumberOfBytesToWrite ? TRUE : FALSE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  const int fd = ProcessFiles().Find(hObject);
  if (fd < 0) return FALSE;
  ProcessFiles().Remove(hObject);
  // The descriptor is gone even when close reports an error, so never retry it.
  return close(fd) == 0 ? TRUE : FALSE;
}
