// The JPEG reader both ways, from the file's bytes whole and from the file read a piece
// at a time: besides no crash and no hang, the two come to the same pixels or the same
// refusal, however the pieces split the data.
#include "d3dx9/file_pieces.h"
#include "d3dx9/image_file.h"
#include "d3dx9/image_rows.h"
#include "d3dx9/read_jpeg.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The input as a file of its own, in memory.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("jpeg", MFD_CLOEXEC)) {
    if (fd_ < 0 || write(fd_, data, size) != static_cast<ssize_t>(size)) __builtin_trap();
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const d3dx9::FileBytes bytes(data, size);
  if (!d3dx9::HasJpegSignature(bytes)) return 0;  // refused at once either way
  d3dx9::ImageSink whole, pieced;
  const d3dx9::ReadOutcome fromBytes = d3dx9::ReadJpegRows(bytes, whole);
  const MemoryFile saved(data, size);
  const d3dx9::ImageFile file(saved.path().c_str());
  d3dx9::FilePieces pieces(file, 1 + size % 509);
  const std::optional<d3dx9::FileBytes> first = pieces.Next();
  if (!first) __builtin_trap();
  const d3dx9::ReadOutcome fromPieces = d3dx9::ReadJpegPieces(pieces, *first, file.size(), pieced);
  if (fromBytes.kind != fromPieces.kind || fromBytes.error != fromPieces.error) __builtin_trap();
  if (fromBytes.kind == d3dx9::ReadOutcome::Kind::kDecoded && whole.image().bgra != pieced.image().bgra) {
    __builtin_trap();
  }
  return 0;
}
