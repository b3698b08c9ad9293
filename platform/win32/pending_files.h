// Files to remove if the process is ended by a signal before they are finished with.
// SIGTERM, SIGINT and SIGHUP are watched from the first Add on, each only while its
// action is the default one (a handler the program or a library installed is left to
// do its work): the watcher removes every pending file, then lets the signal end the
// process as it would have.
#pragma once

namespace win32 {

// A file named `name` in the folder open as `folder`.
struct PendingFile {
  int folder;
  const char* name;
};

// Marks `file` for removal; the caller keeps it alive until Remove. False when too
// many files are pending at once.
bool AddPendingFile(const PendingFile* file) noexcept;
void RemovePendingFile(const PendingFile* file) noexcept;

}  // namespace win32
