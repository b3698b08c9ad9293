// The triangle resample of ResampleTriangle, fed one source row at a time: each
// destination row is made as soon as the source rows it reads have arrived, so neither
// image is ever whole in memory. Its bytes equal ResampleTriangle's: the same float
// operations in the same order for every value.
#pragma once

#include "common/shared_page_allocator.h"
#include "d3dx9/resample.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace d3dx9 {

class RowResampler {
 public:
  // Receives destination row `y` (BGRA8, width texels), in order; the bytes last until
  // the call returns.
  using RowOutput = std::function<void(std::uint32_t y, const std::uint8_t* bgra)>;

  // From sourceWidth x sourceHeight onto width x height (all >= 1). Allocates all its
  // memory here; throws std::bad_alloc.
  RowResampler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t width,
               std::uint32_t height, RowOutput output);

  // The next source row, BGRA8 of sourceWidth texels, top first; sends every
  // destination row it completes. Allocates nothing.
  void PushRow(const std::uint8_t* row);

 private:
  void FilterRow(const std::uint8_t* row, float* filtered);
  void EmitRow(std::uint32_t y);

  FilterTable columns_;
  FilterTable rows_;
  RowOutput output_;
  std::size_t filteredStride_;
  std::size_t sourceWidth_;
  // The row being filtered, as floats, then `taps` zero texels.
  platform::SharedPageVector<float> source_;
  platform::SharedPageVector<float> ring_;  // the last rows_.taps filtered rows, row r at r % taps
  std::vector<const float*> filteredRows_;  // the ring rows one destination row reads
  platform::SharedPageVector<std::uint8_t> out_;
  std::uint32_t rowsIn_ = 0;
  std::uint32_t rowsOut_ = 0;
};

}  // namespace d3dx9
