// The PNG reader both ways, libpng inflating the image data and a thread inflating it
// ahead: besides no crash and no hang, the two come to the same. A file both cut short
// and corrupt may be refused for either, by whichever way meets which first.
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
  const d3dx9::FileBytes file(data, size);
  d3dx9::ImageSink byLibpng, ahead;
  const d3dx9::ReadOutcome plain =
      d3dx9::ReadPngRowsWith(file, byLibpng, d3dx9::PngInflation::kByLibpng);
  const d3dx9::ReadOutcome inflated =
      d3dx9::ReadPngRowsWith(file, ahead, d3dx9::PngInflation::kAhead);
  if (!Agree(plain, inflated)) __builtin_trap();
  if (plain.kind == d3dx9::ReadOutcome::Kind::kDecoded &&
      byLibpng.image().bgra != ahead.image().bgra) {
    __builtin_trap();
  }
  return 0;
}
