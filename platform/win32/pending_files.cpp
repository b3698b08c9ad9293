#include "win32/pending_files.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

#include <unistd.h>

namespace {

// A program writes one file at a time; a few slots leave room to spare.
constexpr std::size_t kSlots = 16;
std::array<std::atomic<const win32::PendingFile*>, kSlots> g_pending{};
constexpr int kWatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs on whichever thread takes the signal: only async-signal-safe calls.
void RemovePendingAndEnd(int signal) {
  for (std::atomic<const win32::PendingFile*>& slot : g_pending) {
    if (const win32::PendingFile* file = slot.load()) unlinkat(file->folder, file->name, 0);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);  // delivered with the default action once this handler returns
}

void WatchSignals() {
  for (const int signal : kWatchedSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO)) {
      continue;
    }
    struct sigaction watcher {};
    watcher.sa_handler = RemovePendingAndEnd;
    sigemptyset(&watcher.sa_mask);
    for (const int other : kWatchedSignals) sigaddset(&watcher.sa_mask, other);
    sigaction(signal, &watcher, nullptr);
  }
}

}  // namespace

namespace win32 {

bool AddPendingFile(const PendingFile* file) noexcept {
  static std::once_flag watching;
  std::call_once(watching, WatchSignals);
  for (std::atomic<const PendingFile*>& slot : g_pending) {
    const PendingFile* empty = nullptr;
    if (slot.compare_exchange_strong(empty, file)) return true;
  }
  return false;
}

void RemovePendingFile(const PendingFile* file) noexcept {
  for (std::atomic<const PendingFile*>& slot : g_pending) {
    const PendingFile* expected = file;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

}  // namespace win32
