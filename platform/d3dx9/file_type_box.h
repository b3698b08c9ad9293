// The brands of an ISO base media file (HEIF, AVIF): its leading `ftyp` box names a
// major brand and a list of compatible ones.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace d3dx9 {

// True when `file` starts with an `ftyp` box whose major or compatible brands include
// one of `brands` (four characters each).
inline bool HasFileTypeBrand(FileBytes file, std::initializer_list<const char*> brands) {
  if (file.size() < 16 || std::memcmp(file.data() + 4, "ftyp", 4) != 0) return false;
  const std::uint64_t boxSize = std::uint64_t{file[0]} << 24 | std::uint64_t{file[1]} << 16 |
                                 std::uint64_t{file[2]} << 8 | file[3];
  const std::uint64_t end = boxSize < 16 || boxSize > file.size() ? 16 : boxSize;
  for (std::uint64_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // skips the minor version
    for (const char* brand : brands) {
      if (std::memcmp(file.data() + at, brand, 4) == 0) return true;
    }
  }
  return false;
}

}  // namespace d3dx9
