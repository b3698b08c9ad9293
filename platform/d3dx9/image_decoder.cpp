#include "d3dx9/image_decoder.h"

#include "d3dx9/read_bmp.h"
#include "d3dx9/read_dds.h"
#include "d3dx9/read_dib.h"
#include "d3dx9/read_jpeg.h"
#include "d3dx9/read_png.h"
#include "d3dx9/read_ppm.h"
#include "d3dx9/read_tga.h"

namespace d3dx9 {

std::optional<DecodedImage> DecodeImageFile(FileBytes bytes) {
  // Formats with a signature first; Targa and the headerless DIB have none and accept
  // only a plausible header, so they come last where they cannot claim another's file.
  using Reader = std::optional<DecodedImage> (*)(FileBytes);
  constexpr Reader kReaders[] = {ReadBmp, ReadPpm, ReadDds, ReadJpeg, ReadPng, ReadTga, ReadDib};
  for (const Reader reader : kReaders) {
    if (std::optional<DecodedImage> image = reader(bytes)) return image;
  }
  return std::nullopt;
}

}  // namespace d3dx9
