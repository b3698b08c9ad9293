// The JPEG reader both ways, from the file's bytes in memory and from the file itself,
// each through windows of the same size: besides no crash and no hang, the two come to
// the same pixels or the same refusal, wherever the windows split the data.
#include "memory_file.h"

#include "d3dx9/byte_source.h"
#include "d3dx9/image_file.h"
#include "d3dx9/image_rows.h"
#include "d3dx9/read_jpeg.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const d3dx9::FileBytes bytes(data, size);
  if (!d3dx9::HasJpegSignature(bytes)) return 0;  // refused at once either way
  const std::size_t windowBytes = 1 + size % 509;
  d3dx9::ImageSink whole, windowed;
  d3dx9::ByteSource memory(bytes, windowBytes);
  const d3dx9::ReadOutcome fromBytes = d3dx9::ReadJpegFrom(memory, whole);
  const MemoryFile saved(data, size);
  const d3dx9::ImageFile file(saved.path().c_str());
  d3dx9::ByteSource windows(file, windowBytes);
  const d3dx9::ReadOutcome fromFile = d3dx9::ReadJpegFrom(windows, windowed);
  if (fromBytes.kind != fromFile.kind || fromBytes.error != fromFile.error) __builtin_trap();
  if (fromBytes.kind == d3dx9::ReadOutcome::Kind::kDecoded &&
      whole.image().bgra != windowed.image().bgra) {
    __builtin_trap();
  }
  return 0;
}
