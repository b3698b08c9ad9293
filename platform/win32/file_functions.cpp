// CreateFileA, WriteFile, CloseHandle and GetFileInformationByHandle over POSIX file
// descriptors. Handles are looked up in a table of the files this process opened, so
// a wrong or closed handle fails cleanly. Covered: the creation dispositions
// CREATE_NEW, CREATE_ALWAYS and OPEN_EXISTING, synchronous writes, and access 0 for
// queries. Every failure sets the last error with the system's words.
//
// CREATE_ALWAYS for writing never writes into the file at the name: it writes a
// ReplacementFile, which CloseHandle puts in place only when every write succeeded.
// So a failed or interrupted save leaves the old file whole, and a link at the name
// is replaced rather than written through. CloseHandle's result says whether the file
// is in place.
#include <windows.h>

#include "win32/last_error.h"
#include "win32/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using PlainFile = int;  // a descriptor
using OpenFile = std::variant<PlainFile, std::unique_ptr<win32::ReplacementFile>>;

class OpenFiles {
 public:
  HANDLE Add(OpenFile file) {
    const std::uintptr_t handle = nextHandle_;
    nextHandle_ += kHandleStep;
    files_.emplace(handle, std::move(file));
    return reinterpret_cast<HANDLE>(handle);
  }
  // The file behind the handle, or null.
  OpenFile* Find(HANDLE handle) {
    const auto found = files_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == files_.end() ? nullptr : &found->second;
  }
  OpenFile Take(HANDLE handle) {
    auto node = files_.extract(reinterpret_cast<std::uintptr_t>(handle));
    return std::move(node.mapped());
  }

 private:
  // A top byte that no user-space address and no GDI handle has; never reused.
  static constexpr std::uintptr_t kFirstHandle =
      (std::uintptr_t{0x6F} << (8 * sizeof(void*) - 8)) | 0x10;
  static constexpr std::uintptr_t kHandleStep = 0x10;

  std::unordered_map<std::uintptr_t, OpenFile> files_;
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
  if (access == 0) return O_PATH;  // a query: opens anything, without blocking or reading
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

HANDLE OpenPlain(LPCSTR name, int flags, bool isQuery) {
  int fd;
  do {
    // Non-blocking, so that a FIFO cannot hang the open.
    fd = open(name, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    win32::SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || (!isQuery && S_ISDIR(status.st_mode))) {
    close(fd);
    win32::SetLastErrorFromErrno(EISDIR);
    return INVALID_HANDLE_VALUE;
  }
  return ProcessFiles().Add(fd);
}

BOOL WritePlain(int fd, const std::uint8_t* bytes, DWORD size, DWORD* written) {
  while (*written < size) {
    const ssize_t n = write(fd, bytes + *written, size - *written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      win32::SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
      return FALSE;
    }
    *written += static_cast<DWORD>(n);
  }
  return TRUE;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE hTemplateFile) {
  const int access = AccessFlags(dwDesiredAccess);
  const int disposition = DispositionFlags(dwCreationDisposition);
  const bool isQuery = access == O_PATH;
  if (!lpFileName || *lpFileName == '\0' || access < 0 || disposition < 0 || hTemplateFile ||
      (isQuery && disposition != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  try {
    if (dwCreationDisposition == CREATE_ALWAYS && access == O_WRONLY) {
      std::unique_ptr<win32::ReplacementFile> file = win32::ReplacementFile::Create(lpFileName);
      return file ? ProcessFiles().Add(std::move(file)) : INVALID_HANDLE_VALUE;
    }
    return OpenPlain(lpFileName, access | disposition, isQuery);
  } catch (const std::bad_alloc&) {
    win32::SetLastErrorFromErrno(ENOMEM);
    return INVALID_HANDLE_VALUE;
  }
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  OpenFile* file = ProcessFiles().Find(hFile);
  if (!file || lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(lpBuffer);
  DWORD written = 0;
  BOOL done;
  if (auto* replacement = std::get_if<std::unique_ptr<win32::ReplacementFile>>(file)) {
    std::size_t count = 0;
    done = (*replacement)->Write(bytes, nNumberOfBytesToWrite, &count) ? TRUE : FALSE;
    written = static_cast<DWORD>(count);
  } else {
    done = WritePlain(std::get<PlainFile>(*file), bytes, nNumberOfBytesToWrite, &written);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = written;
  return done;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (!ProcessFiles().Find(hObject)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OpenFile file = ProcessFiles().Take(hObject);
  if (auto* replacement = std::get_if<std::unique_ptr<win32::ReplacementFile>>(&file)) {
    return (*replacement)->Commit() ? TRUE : FALSE;
  }
  // The descriptor is gone even when close reports an error, so never retry it.
  if (close(std::get<PlainFile>(file)) == 0) return TRUE;
  win32::SetLastErrorFromErrno(errno);
  return FALSE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  OpenFile* file = ProcessFiles().Find(hFile);
  if (!file || !lpFileInformation || !std::holds_alternative<PlainFile>(*file)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat status {};
  if (fstat(std::get<PlainFile>(*file), &status) != 0) {
    win32::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  // The device number folded to 32 bits as a volume's serial number is.
  information.dwVolumeSerialNumber = (major(status.st_dev) << 20) ^ minor(status.st_dev);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  information.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  information.nFileSizeLow = static_cast<DWORD>(size);
  information.nNumberOfLinks = static_cast<DWORD>(
      std::min<std::uint64_t>(status.st_nlink, std::numeric_limits<DWORD>::max()));
  const auto index = static_cast<std::uint64_t>(status.st_ino);
  information.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  information.nFileIndexLow = static_cast<DWORD>(index);
  *lpFileInformation = information;
  return TRUE;
}
