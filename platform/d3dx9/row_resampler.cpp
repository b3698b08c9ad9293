#include "d3dx9/row_resampler.h"

#include <algorithm>
#include <utility>

namespace d3dx9 {
namespace {

// Destination values are summed in blocks that stay in the first-level cache.
constexpr std::size_t kBlock = 1024;

}  // namespace

RowResampler::RowResampler(std::uint32_t source_width, std::uint32_t source_height,
                           std::uint32_t width, std::uint32_t height, RowOutput output)
    : columns_(MakeTriangleTable(source_width, width)),
      rows_(MakeTriangleTable(source_height, height)),
      output_(std::move(output)),
      filtered_stride_(std::size_t{width} * 4),
      source_(std::size_t{source_width} * 4),
      ring_(filtered_stride_ * rows_.taps),
      sum_(kBlock),
      out_(filtered_stride_) {}

// Each channel is its own sum over the taps in order, as ResampleTriangle's FilterRow
// does; the four channels are laid side by side so that they are summed together.
void RowResampler::FilterRow(const std::uint8_t* row, float* filtered) {
  std::copy(row, row + source_.size(), source_.begin());
  const std::uint32_t taps = columns_.taps;
  for (std::size_t x = 0; x < columns_.first.size(); ++x) {
    const float* pixel = &source_[std::size_t{columns_.first[x]} * 4];
    const float* weight = &columns_.weights[x * taps];
    float sum[4] = {0, 0, 0, 0};
    for (std::uint32_t k = 0; k < columns_.count[x]; ++k, pixel += 4) {
      for (int c = 0; c < 4; ++c) sum[c] += weight[k] * pixel[c];
    }
    for (int c = 0; c < 4; ++c) filtered[x * 4 + c] = sum[c];
  }
}

void RowResampler::EmitRow(std::uint32_t y) {
  const float* weight = &rows_.weights[std::size_t{y} * rows_.taps];
  for (std::size_t start = 0; start < filtered_stride_; start += kBlock) {
    const std::size_t length = std::min(kBlock, filtered_stride_ - start);
    float* sum = sum_.data();
    std::fill_n(sum, length, 0.0f);
    for (std::uint32_t k = 0; k < rows_.count[y]; ++k) {
      const std::uint32_t row = rows_.first[y] + k;
      const float* filtered = &ring_[(row % rows_.taps) * filtered_stride_ + start];
      const float w = weight[k];
      for (std::size_t i = 0; i < length; ++i) sum[i] += w * filtered[i];
    }
    std::uint8_t* out = &out_[start];
    for (std::size_t i = 0; i < length; ++i) {
      out[i] = static_cast<std::uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
    }
  }
  output_(y, out_.data());
}

void RowResampler::PushRow(const std::uint8_t* row) {
  const std::uint32_t index = rows_in_++;
  FilterRow(row, &ring_[(index % rows_.taps) * filtered_stride_]);
  // Rows that read nothing below this one are complete; the ring still holds every row
  // they read, since no destination row reads more than `taps` rows.
  while (rows_out_ < rows_.first.size() &&
         rows_.first[rows_out_] + rows_.count[rows_out_] <= rows_in_) {
    EmitRow(rows_out_++);
  }
}

}  // namespace d3dx9
