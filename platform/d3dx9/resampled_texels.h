// The top level of a texture whose image is resampled onto it, kept as the decoded
// picture and worked out from it texel by texel when read, or made whole when a caller
// needs it stored: the same bytes either way as ResampleTriangle then ConvertLevel.
// Nothing of the level is made before it is read, and the picture is kept in the
// fewest bytes its format needs, or a JPEG's as its 4:2:0 planes, half the bytes again.
#pragma once

#include <d3d9.h>

#include "common/page_memory.h"
#include "d3d9/texel_source.h"
#include "d3dx9/decoded_image.h"
#include "d3dx9/image_rows.h"
#include "d3dx9/resample.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace d3dx9 {

class ResampledTexels final : public d3d9::pipeline::TexelSource {
 public:
  // Room for a width x height picture of `format` (X8R8G8B8, A8R8G8B8 or L8) whose rows
  // come one by one through PutRow, for a level of size `level`. Keeps B, G, R for
  // X8R8G8B8, green for L8 (readers give grey with equal channels), all four for
  // A8R8G8B8. Throws std::bad_alloc.
  ResampledTexels(std::uint32_t width, std::uint32_t height, D3DFORMAT format, TextureSize level);
  // Keeps `image` itself, as a reader handed it over. Throws std::bad_alloc.
  ResampledTexels(DecodedImage image, TextureSize level);

  // Source row `y` from its BGRA8 bytes.
  void PutRow(std::uint32_t y, const std::uint8_t* bgra) noexcept;
  // The kept rows of an X8R8G8B8 picture, B, G, R, for a reader to write into; null
  // for the other formats and for an image kept whole.
  std::uint8_t* BgrRows() noexcept { return pixelBytes_ == 3 ? packed_.data() : nullptr; }
  // Keeps an X8R8G8B8 picture as 4:2:0 planes of `layout` instead of its rows, each
  // pixel's B, G, R made from them as libjpeg makes them (fancy upsampling, then its
  // fixed-point conversion). Nullopt, the rows kept, for another picture, a layout that
  // does not fit its size, chroma of two columns or fewer (which libjpeg upsamples
  // otherwise) or memory that cannot be had.
  std::optional<Ycc420Planes> KeepYcc420(const Ycc420Layout& layout) noexcept;
  // The memory the rows or planes are kept in; empty for an image kept whole.
  const platform::PageMemory& keptRows() const noexcept { return packed_; }

  std::uint32_t Texel32(int x, int y) const noexcept override;
  void Footprint(int x0, int x1, int y0, int y1, std::uint32_t out[4]) const noexcept override;
  void Prefetch(int x0, int x1, int y0, int y1) const noexcept override;
  bool Fill(std::uint8_t* bits, std::size_t pitch) const noexcept override;

 private:
  // work(pixels) for the kept pixels' reader.
  template <class Work>
  auto WithPixels(Work work) const;

  std::uint32_t width_;
  std::uint32_t height_;
  D3DFORMAT format_;
  std::size_t pixelBytes_;  // 1, 3 or 4; 0 for planes
  platform::PageMemory packed_;  // the rows PutRow keeps, or the planes
  DecodedImage image_;        // or the image kept whole
  const std::uint8_t* pixels_;
  Ycc420Layout layout_{};  // of the planes, when kept
  TextureSize level_;
  FilterTable columns_;
  FilterTable rows_;
};

}  // namespace d3dx9
