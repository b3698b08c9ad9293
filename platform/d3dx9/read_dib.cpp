/*
 * Hands the whole file to the bitmap body reader, with no file header.
 */
#include "d3dx9/read_dib.h"

#include "d3dx9/read_bmp.h"

namespace d3dx9 {

ReadResult ReadDib(FileBytes file) {
  return ReadBitmapBody(file, 0, std::nullopt);
}

}  // namespace d3dx9
