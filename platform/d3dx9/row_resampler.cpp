#include "d3dx9/row_resampler.h"

#include "d3dx9/texel_rounding.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace d3dx9 {
namespace {

using Byte4 = std::uint8_t __attribute__((vector_size(4)));

Float4 Load(const float* values) {
  Float4 vector;
  std::memcpy(&vector, values, sizeof vector);
  return vector;
}

void Store(Float4 vector, float* values) { std::memcpy(values, &vector, sizeof vector); }

// As ResampleTriangle's RoundToByte.
Byte4 RoundToBytes(Float4 sum) { return __builtin_convertvector(RoundedChannels(sum), Byte4); }

void StoreBytes(Byte4 bytes, std::uint8_t* out) { std::memcpy(out, &bytes, sizeof bytes); }
void StoreBytes(Byte16 bytes, std::uint8_t* out) { std::memcpy(out, &bytes, sizeof bytes); }

// `texels` texels from value `i` on, each summed over the `count` rows in order from 0;
// several at a time so that each weight is fetched once for all of them.
template <std::size_t texels>
void SumTexels(const float* const* rows, const float* weight, std::uint32_t count,
               std::size_t i, std::uint8_t* out) {
  Float4 sum[texels] = {};
  for (std::uint32_t k = 0; k < count; ++k) {
    for (std::size_t j = 0; j < texels; ++j) sum[j] += weight[k] * Load(rows[k] + i + j * 4);
  }
  if constexpr (texels == 4) {
    StoreBytes(RoundFourToBytes(sum[0], sum[1], sum[2], sum[3]), out + i);
  } else {
    for (std::size_t j = 0; j < texels; ++j) StoreBytes(RoundToBytes(sum[j]), out + i + j * 4);
  }
}

}  // namespace

RowResampler::RowResampler(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                           std::uint32_t width, std::uint32_t height, RowOutput output)
    : columns_(MakeTriangleTable(sourceWidth, width)),
      rows_(MakeTriangleTable(sourceHeight, height)),
      output_(std::move(output)),
      filteredStride_(std::size_t{width} * 4),
      sourceWidth_(sourceWidth),
      source_((std::size_t{sourceWidth} + columns_.taps) * 4),  // zeros past the end
      ring_(filteredStride_ * rows_.taps),
      filteredRows_(rows_.taps),
      out_(filteredStride_) {}

// Each channel is its own sum over the taps in order, as ResampleTriangle's FilterRow
// does; a texel's four channels are one vector, so they are summed together. Every
// texel runs over all `taps` weights: the padding weights are +0, and adding +0 * p to a
// sum that is never -0 leaves it unchanged, so the short runs give the same bits.
namespace {

template <std::uint32_t taps>
void FilterTexels(const FilterTable& table, std::uint32_t run, const float* source, float* filtered) {
  for (std::size_t x = 0; x < table.first.size(); ++x) {
    const float* pixel = source + std::size_t{table.first[x]} * 4;
    const float* weight = &table.weights[x * run];
    Float4 sum = {0, 0, 0, 0};
    for (std::uint32_t k = 0; k < (taps != 0 ? taps : run); ++k) sum += weight[k] * Load(pixel + k * 4);
    Store(sum, filtered + x * 4);
  }
}

}  // namespace

void RowResampler::FilterRow(const std::uint8_t* row, float* filtered) {
  std::copy(row, row + sourceWidth_ * 4, source_.begin());
  switch (columns_.taps) {
    case 2:
      return FilterTexels<2>(columns_, 2, source_.data(), filtered);
    case 3:
      return FilterTexels<3>(columns_, 3, source_.data(), filtered);
    case 5:
      return FilterTexels<5>(columns_, 5, source_.data(), filtered);
    default:
      return FilterTexels<0>(columns_, columns_.taps, source_.data(), filtered);
  }
}

// Each value is summed over the taps in order from 0, then rounded.
void RowResampler::EmitRow(std::uint32_t y) {
  const float* weight = &rows_.weights[std::size_t{y} * rows_.taps];
  const float** filtered = filteredRows_.data();
  const std::uint32_t count = rows_.count[y];
  for (std::uint32_t k = 0; k < count; ++k) {
    filtered[k] = &ring_[((rows_.first[y] + k) % rows_.taps) * filteredStride_];
  }
  std::size_t i = 0;
  for (; i + 16 <= filteredStride_; i += 16) SumTexels<4>(filtered, weight, count, i, out_.data());
  for (; i < filteredStride_; i += 4) SumTexels<1>(filtered, weight, count, i, out_.data());
  output_(y, out_.data());
}

void RowResampler::PushRow(const std::uint8_t* row) {
  const std::uint32_t index = rowsIn_++;
  FilterRow(row, &ring_[(index % rows_.taps) * filteredStride_]);
  // Rows that read nothing below this one are complete; the ring still holds every row
  // they read, since no destination row reads more than `taps` rows.
  while (rowsOut_ < rows_.first.size() &&
         rows_.first[rowsOut_] + rows_.count[rowsOut_] <= rowsIn_) {
    EmitRow(rowsOut_++);
  }
}

}  // namespace d3dx9
