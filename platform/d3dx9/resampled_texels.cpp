#include "d3dx9/resampled_texels.h"

#include "d3dx9/row_resampler.h"
#include "d3dx9/texel_conversion.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace d3dx9 {
namespace {

// Four channels as one vector; each lane's arithmetic is RowResampler's for that channel.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

std::size_t KeptBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
      return 3;
    case D3DFMT_L8:
      return 1;
    default:
      return 4;
  }
}

// A kept pixel's channels B, G, R, A as floats; lanes of channels not kept are 0, and
// a grey pixel's green fills B, G and R.
Float4 Channels(const std::uint8_t* pixel, std::size_t bytes) {
  switch (bytes) {
    case 1:
      return Float4{1, 1, 1, 0} * static_cast<float>(pixel[0]);
    case 3:
      return Float4{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]),
                    static_cast<float>(pixel[2]), 0};
    default:
      return Float4{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]),
                    static_cast<float>(pixel[2]), static_cast<float>(pixel[3])};
  }
}

// A kept pixel back as BGRA8, the bytes RowResampler reads.
void ExpandPixel(const std::uint8_t* pixel, std::size_t bytes, std::uint8_t* bgra) {
  switch (bytes) {
    case 1:
      bgra[0] = bgra[1] = bgra[2] = pixel[0];
      bgra[3] = 255;
      return;
    case 3:
      std::memcpy(bgra, pixel, 3);
      bgra[3] = 255;
      return;
    default:
      std::memcpy(bgra, pixel, 4);
  }
}

// `width` BGRA8 pixels as B, G, R: four at a time as three words, the alpha bytes
// shifted out, then the rest one by one.
void PackBgr(const std::uint8_t* bgra, std::uint32_t width, std::uint8_t* out) {
  std::uint32_t x = 0;
  for (; x + 4 <= width; x += 4, bgra += 16, out += 12) {
    std::uint32_t p[4];
    std::memcpy(p, bgra, sizeof p);
    const std::uint32_t words[3] = {(p[0] & 0xFFFFFFu) | p[1] << 24,
                                    (p[1] >> 8 & 0xFFFFu) | p[2] << 16,
                                    (p[2] >> 16 & 0xFFu) | p[3] << 8};
    std::memcpy(out, words, sizeof words);
  }
  for (; x < width; ++x, bgra += 4, out += 3) std::memcpy(out, bgra, 3);
}

// One kept row filtered across texel column x's run, in order from its first pixel.
// Its padding taps would add +0 to sums that are never -0, so running over the count
// alone gives RowResampler's bits.
template <std::size_t bytes>
Float4 FilterRun(const std::uint8_t* row, const FilterTable& columns, int x) {
  const std::uint32_t count = columns.count[x];
  const float* weight = &columns.weights[std::size_t(x) * columns.taps];
  const std::uint8_t* run = row + columns.first[x] * bytes;
  Float4 filtered = {0, 0, 0, 0};
  for (std::uint32_t j = 0; j < count; ++j) filtered += weight[j] * Channels(run + j * bytes, bytes);
  return filtered;
}

// Texel row y's sum of its source rows' filtered runs, `filtered` from its first row on.
Float4 SumDown(const FilterTable& rows, int y, const Float4* filtered) {
  const std::uint32_t count = rows.count[y];
  const float* weight = &rows.weights[std::size_t(y) * rows.taps];
  Float4 sum = {0, 0, 0, 0};
  for (std::uint32_t k = 0; k < count; ++k) sum += weight[k] * filtered[k];
  return sum;
}

// RowResampler's sums for texel (x, y): each source row filtered across the run of
// columns, then those summed down the rows, both in order from the first.
template <std::size_t bytes>
Float4 WorkOut(const std::uint8_t* pixels, std::size_t stride, const FilterTable& columns,
               const FilterTable& rows, int x, int y) {
  const std::uint32_t count = rows.count[y];
  const float* weight = &rows.weights[std::size_t(y) * rows.taps];
  const std::uint8_t* row = pixels + rows.first[y] * stride;
  Float4 sum = {0, 0, 0, 0};
  for (std::uint32_t k = 0; k < count; ++k) sum += weight[k] * FilterRun<bytes>(row + k * stride, columns, x);
  return sum;
}

// The most source rows one footprint's two texel rows share their filtering over.
constexpr std::uint32_t kMaxSharedRows = 8;

// The source rows texel rows y0 and y1 reach together: from `low` up to `high`.
struct SharedRows {
  std::uint32_t low, high;
  SharedRows(const FilterTable& rows, int y0, int y1)
      : low(std::min(rows.first[y0], rows.first[y1])),
        high(std::max(rows.first[y0] + rows.count[y0], rows.first[y1] + rows.count[y1])) {}
  bool Shareable() const { return high - low <= kMaxSharedRows; }
};

// The sums of texels (x0, y0), (x1, y0), (x0, y1), (x1, y1), each source row the two
// texel rows reach filtered once per column: the same operations as WorkOut's for each.
template <std::size_t bytes>
void WorkOutFootprint(const std::uint8_t* pixels, std::size_t stride, const FilterTable& columns,
                      const FilterTable& rows, int x0, int x1, int y0, int y1, Float4 sums[4]) {
  const SharedRows shared(rows, y0, y1);
  if (!shared.Shareable()) {  // rows far apart (wrapped) or a strong reduction
    sums[0] = WorkOut<bytes>(pixels, stride, columns, rows, x0, y0);
    sums[1] = WorkOut<bytes>(pixels, stride, columns, rows, x1, y0);
    sums[2] = WorkOut<bytes>(pixels, stride, columns, rows, x0, y1);
    sums[3] = WorkOut<bytes>(pixels, stride, columns, rows, x1, y1);
    return;
  }
  const std::uint32_t low = shared.low;
  Float4 left[kMaxSharedRows], right[kMaxSharedRows];
  for (std::uint32_t r = low; r < shared.high; ++r) {
    const std::uint8_t* row = pixels + r * stride;
    left[r - low] = FilterRun<bytes>(row, columns, x0);
    right[r - low] = FilterRun<bytes>(row, columns, x1);
  }
  sums[0] = SumDown(rows, y0, left + (rows.first[y0] - low));
  sums[1] = SumDown(rows, y0, right + (rows.first[y0] - low));
  sums[2] = SumDown(rows, y1, left + (rows.first[y1] - low));
  sums[3] = SumDown(rows, y1, right + (rows.first[y1] - low));
}

// A texel's sums as RowResampler rounds them: clamped after adding a half, then
// truncated; alpha 255 unless the format keeps it.
std::uint32_t TexelWord(Float4 sum, D3DFORMAT format) {
  const Float4 low = {0, 0, 0, 0}, high = {255, 255, 255, 255};
  Float4 value = sum + 0.5f;
  value = value < low ? low : value;
  value = high < value ? high : value;
  const Int4 bytes = __builtin_convertvector(value, Int4);
  const std::uint32_t alpha = format == D3DFMT_A8R8G8B8 ? static_cast<std::uint32_t>(bytes[3]) : 255;
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | alpha << 24;
}

}  // namespace

ResampledTexels::ResampledTexels(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                 TextureSize level)
    : width_(width),
      height_(height),
      format_(format),
      pixelBytes_(KeptBytes(format)),
      packed_(std::size_t{width} * height * pixelBytes_, platform::PageMemory::Touch::OnFirstUse),
      pixels_(packed_.data()),
      level_(level),
      columns_(MakeTriangleTable(width, level.width)),
      rows_(MakeTriangleTable(height, level.height)) {}

ResampledTexels::ResampledTexels(DecodedImage image, TextureSize level)
    : width_(image.width),
      height_(image.height),
      format_(image.format),
      pixelBytes_(4),
      image_(std::move(image)),
      pixels_(image_.bgra.data()),
      level_(level),
      columns_(MakeTriangleTable(width_, level.width)),
      rows_(MakeTriangleTable(height_, level.height)) {}

void ResampledTexels::PutRow(std::uint32_t y, const std::uint8_t* bgra) noexcept {
  std::uint8_t* out = packed_.data() + std::size_t{y} * width_ * pixelBytes_;
  switch (pixelBytes_) {
    case 1:
      for (std::uint32_t x = 0; x < width_; ++x) out[x] = bgra[x * 4 + 1];
      return;
    case 3:
      return PackBgr(bgra, width_, out);
    default:
      std::memcpy(out, bgra, std::size_t{width_} * 4);
  }
}

std::uint32_t ResampledTexels::Texel32(int x, int y) const noexcept {
  const std::size_t stride = std::size_t{width_} * pixelBytes_;
  const Float4 sum =
      pixelBytes_ == 3   ? WorkOut<3>(pixels_, stride, columns_, rows_, x, y)
      : pixelBytes_ == 4 ? WorkOut<4>(pixels_, stride, columns_, rows_, x, y)
                          : WorkOut<1>(pixels_, stride, columns_, rows_, x, y);
  return TexelWord(sum, format_);
}

void ResampledTexels::Footprint(int x0, int x1, int y0, int y1, std::uint32_t out[4]) const noexcept {
  const std::size_t stride = std::size_t{width_} * pixelBytes_;
  Float4 sums[4];
  switch (pixelBytes_) {
    case 3:
      WorkOutFootprint<3>(pixels_, stride, columns_, rows_, x0, x1, y0, y1, sums);
      break;
    case 4:
      WorkOutFootprint<4>(pixels_, stride, columns_, rows_, x0, x1, y0, y1, sums);
      break;
    default:
      WorkOutFootprint<1>(pixels_, stride, columns_, rows_, x0, x1, y0, y1, sums);
  }
  for (int k = 0; k < 4; ++k) out[k] = TexelWord(sums[k], format_);
}

void ResampledTexels::Prefetch(int x0, int x1, int y0, int y1) const noexcept {
  const SharedRows shared(rows_, y0, y1);
  if (!shared.Shareable()) return;  // as rare as WorkOutFootprint's own way round
  const std::size_t stride = std::size_t{width_} * pixelBytes_;
  const std::size_t left = columns_.first[x0] * pixelBytes_;
  const std::size_t right = columns_.first[x1] * pixelBytes_;
  for (std::uint32_t r = shared.low; r < shared.high; ++r) {
    __builtin_prefetch(pixels_ + r * stride + left);
    __builtin_prefetch(pixels_ + r * stride + right);
  }
}

bool ResampledTexels::Fill(std::uint8_t* bits, std::size_t pitch) const noexcept {
  try {
    RowResampler resampler(width_, height_, level_.width, level_.height,
                           [&](std::uint32_t y, const std::uint8_t* bgra) {
                             ConvertRow(bgra, level_.width, y, format_, Dither::kNone,
                                        bits + y * pitch);
                           });
    std::vector<std::uint8_t> row(std::size_t{width_} * 4);
    const std::size_t stride = std::size_t{width_} * pixelBytes_;
    for (std::uint32_t y = 0; y < height_; ++y) {
      const std::uint8_t* kept = pixels_ + y * stride;
      for (std::uint32_t x = 0; x < width_; ++x) {
        ExpandPixel(kept + x * pixelBytes_, pixelBytes_, &row[std::size_t{x} * 4]);
      }
      resampler.PushRow(row.data());
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace d3dx9
