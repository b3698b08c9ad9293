// The PNG reader every way: libpng inflating the image data and a thread inflating it
// ahead, from the bytes in memory, and ahead from the file read a window at a time.
// Besides no crash and no hang, they come to the same. A file both cut short and corrupt
// may be refused for either, by whichever way meets which first.
#include "memory_file.h"

#include "d3dx9/byte_source.h"
#include "d3dx9/image_file.h"
#include "d3dx9/image_rows.h"
#include "d3dx9/read_png.h"

#include <cstddef>
#include <cstdint>

namespace {

bool Agree(const d3dx9::ReadOutcome& first, const d3dx9::ReadOutcome& second) {
  using d3dx9::ReadError;
  if (first.kind != second.kind) return false;
  if (first.kind != d3dx9::ReadOutcome::Kind::kRefused || first.error == second.error) return true;
  auto cutOrCorrupt = [](ReadError error) {
    return error == ReadError::kTruncated || error == ReadError::kCorrupt;
  };
  return cutOrCorrupt(first.error) && cutOrCorrupt(second.error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d3dx9::ByteSource memory(d3dx9::FileBytes(data, size));
  const MemoryFile saved(data, size);
  const d3dx9::ImageFile file(saved.path().c_str());
  d3dx9::ByteSource windows(file, 1 + size % 509);
  d3dx9::ImageSink byLibpng, ahead, aheadFromFile;
  using d3dx9::PngInflation;
  const d3dx9::ReadOutcome plain = d3dx9::ReadPngRowsWith(memory, byLibpng, PngInflation::kByLibpng);
  const d3dx9::ReadOutcome inflated = d3dx9::ReadPngRowsWith(memory, ahead, PngInflation::kAhead);
  const d3dx9::ReadOutcome fromFile = d3dx9::ReadPngRowsWith(windows, aheadFromFile, PngInflation::kAhead);
  if (!Agree(plain, inflated) || !Agree(plain, fromFile)) __builtin_trap();
  const d3dx9::ImageBytes& pixels = byLibpng.image().bgra;
  if (plain.kind == d3dx9::ReadOutcome::Kind::kDecoded &&
      (pixels != ahead.image().bgra || pixels != aheadFromFile.image().bgra)) {
    __builtin_trap();
  }
  return 0;
}
