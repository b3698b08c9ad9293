// What every fuzz target of an image reader checks: no crash, no hang, and an accepted
// image that keeps the DecodedImage contract.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kalvetta::fuzz {

using Reader = std::optional<d3dx9::DecodedImage> (*)(d3dx9::FileBytes);

inline bool IsReaderFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X1R5G5B5 ||
         format == D3DFMT_R5G6B5 || format == D3DFMT_L8;
}

using ResultReader = d3dx9::ReadResult (*)(d3dx9::FileBytes);

template <class AnyReader>
int CheckReader(AnyReader read, const std::uint8_t* data, std::size_t size) {
  const auto image = read(d3dx9::FileBytes(data, size));
  if (!image) return 0;
  if (!d3dx9::IsAcceptableImageSize(image->width, image->height) ||
      image->bgra.size() != std::uint64_t{image->width} * image->height * 4 ||
      !IsReaderFormat(image->format)) {
    __builtin_trap();
  }
  if (image->format != D3DFMT_A8R8G8B8) {
    for (std::size_t i = 3; i < image->bgra.size(); i += 4) {
      if (image->bgra[i] != 255) __builtin_trap();  // an opaque format with alpha
    }
  }
  return 0;
}

}  // namespace kalvetta::fuzz
