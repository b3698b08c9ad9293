// A level whose texels are worked out when they are read instead of being stored: for
// a level that costs far more to make whole than its draws ever read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d9::pipeline {

class TexelSource {
 public:
  virtual ~TexelSource() = default;
  // Texel (x, y), inside the level, as the sampler reads it, bytes B, G, R, A in memory
  // order: alpha 255 for X8R8G8B8, L8 as grey. The same bits a stored level would hold;
  // safe to call from several threads at once.
  virtual std::uint32_t Texel32(int x, int y) const noexcept = 0;
  // Texels (x0, y0), (x1, y0), (x0, y1) and (x1, y1) of a bilinear footprint, in that
  // order, as Texel32 gives each; a source may share the work of neighbours.
  virtual void Footprint(int x0, int x1, int y0, int y1, std::uint32_t out[4]) const noexcept {
    out[0] = Texel32(x0, y0);
    out[1] = Texel32(x1, y0);
    out[2] = Texel32(x0, y1);
    out[3] = Texel32(x1, y1);
  }
  // Asks for the memory a Footprint of the same texels will read, so that the lookups
  // of a block of pixels wait for memory together rather than one after another. It
  // changes no result.
  virtual void Prefetch(int /*x0*/, int /*x1*/, int /*y0*/, int /*y1*/) const noexcept {}
  // Writes the whole level in its format, rows `pitch` bytes apart; false when it
  // cannot have the memory it needs.
  virtual bool Fill(std::uint8_t* bits, std::size_t pitch) const noexcept = 0;
};

}  // namespace d3d9::pipeline
