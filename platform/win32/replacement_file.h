// A file that replaces another only when it is complete. It is written as a new file
// beside the one it replaces, created exclusively with the mode a plain create would
// give under the umask, and renamed over it on Commit; any failure, or destruction
// before Commit, removes it and leaves what stood at the name untouched. Renaming
// replaces a symbolic link at the name instead of writing through it. While the file
// exists, SIGTERM, SIGINT or SIGHUP with their default action remove it before the
// process ends.
#pragma once

#include "win32/pending_files.h"

#include <cstddef>
#include <memory>
#include <string>

namespace win32 {

class ReplacementFile {
 public:
  // Starts the replacement of `target`, or null with the thread's last error set: among
  // others when something other than a regular file or a symbolic link stands at the
  // name (a folder, a FIFO, a device).
  static std::unique_ptr<ReplacementFile> Create(const std::string& target);

  ReplacementFile(int folder, std::string target_name) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // Appends `size` bytes; false with the last error set when they could not all be
  // written. After a failure the replacement can no longer be committed.
  bool Write(const void* bytes, std::size_t size, std::size_t* written);
  // Puts the file in place of the target; false with the last error set, and the
  // new file removed, when it cannot. Call once.
  bool Commit();

 private:
  // Creates the new file under a fresh name; false with errno set.
  bool Open();
  void Discard() noexcept;

  // Names are taken relative to the folder, so that a target whose path is as long
  // as the system allows can still have a neighbour.
  int folder_;
  std::string targetName_;
  char temporaryName_[24] = {};
  PendingFile pending_{-1, temporaryName_};
  int fd_ = -1;
  int writeError_ = 0;  // the errno of the first failed write
};

}  // namespace win32
