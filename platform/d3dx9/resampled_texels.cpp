#include "d3dx9/resampled_texels.h"

#include "d3dx9/row_resampler.h"
#include "d3dx9/texel_conversion.h"
#include "d3dx9/texel_rounding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace d3dx9 {
namespace {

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

// Kept pixels of `bytes` bytes each, rows of `width` pixels `stride` apart.
template <std::size_t bytes>
struct PackedPixels {
  static constexpr bool kConvertsRuns = false;
  const std::uint8_t* pixels;
  std::size_t stride;
  std::uint32_t width;

  const std::uint8_t* Address(std::uint32_t x, std::uint32_t y) const {
    return pixels + y * stride + x * bytes;
  }
  Float4 At(std::uint32_t x, std::uint32_t y) const { return Channels(Address(x, y), bytes); }
  // Row y's first `width` pixels as BGRA8.
  void Row(std::uint32_t y, std::uint32_t width, std::uint8_t* bgra) const {
    for (std::uint32_t x = 0; x < width; ++x) ExpandPixel(Address(x, y), bytes, bgra + x * 4);
  }
  void Prefetch(std::uint32_t x, std::uint32_t y) const { __builtin_prefetch(Address(x, y)); }
  // Whether the row has four pixels from `first` on, for RunOfFour.
  bool RunOfFourFits(std::uint32_t first) const { return first + 4 <= width; }
  void RunOfFour(std::uint32_t first, std::uint32_t y, Float4* out) const {
#if defined(__SSE2__)
    if constexpr (bytes == 3) return RunOfFourBgr(Address(first, y), out);
#endif
    for (std::uint32_t i = 0; i < 4; ++i) out[i] = At(first + i, y);
  }
#if defined(__SSE2__)
  // Four B, G, R pixels from their twelve bytes read at once, widened to shorts
  // together; each pixel's three then shifted down, widened again and made floats.
  // The bytes are read into registers: a vector stored in two parts and loaded whole
  // waits for the stores to land.
  static void RunOfFourBgr(const std::uint8_t* pixel, Float4* out) {
    std::int32_t last;
    std::memcpy(&last, pixel + 8, sizeof last);
    const __m128i packed = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel)), _mm_cvtsi32_si128(last));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(packed, zero), high = _mm_unpackhi_epi8(packed, zero);
    const __m128i bgr = _mm_set_epi32(0, -1, -1, -1);
    auto floats = [&](__m128i shorts) {
      return _mm_cvtepi32_ps(_mm_and_si128(_mm_unpacklo_epi16(shorts, zero), bgr));
    };
    out[0] = floats(low);
    out[1] = floats(_mm_srli_si128(low, 6));
    out[2] = floats(_mm_or_si128(_mm_srli_si128(low, 12), _mm_slli_si128(high, 4)));
    out[3] = floats(_mm_srli_si128(high, 2));
  }
#endif
};

// libjpeg's YCbCr to RGB tables, in 16-bit fixed point with its rounding.
struct YccTables {
  std::int32_t redFromCr[256], blueFromCb[256], greenFromCr[256], greenFromCb[256];
};

constexpr YccTables MakeYccTables() {
  YccTables tables{};
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::int32_t x = i - 128;
    tables.redFromCr[i] = (91881 * x + 32768) >> 16;    // 1.40200
    tables.blueFromCb[i] = (116130 * x + 32768) >> 16;  // 1.77200
    tables.greenFromCr[i] = -46802 * x;                 // 0.71414
    tables.greenFromCb[i] = -22554 * x + 32768;         // 0.34414, and the half
  }
  return tables;
}

constexpr YccTables kYcc = MakeYccTables();

// The pixels of 4:2:0 planes, each as libjpeg decodes it: chroma upsampled the fancy
// way, 3/4 of the nearest sample and 1/4 of the next nearest down, then the same
// across, rounded once, edges repeating their last sample; then its tables.
struct Ycc420Pixels {
  static constexpr bool kConvertsRuns = true;
  Ycc420Planes planes;
  Ycc420Layout layout;

  // The chroma row next nearest to luma row y: the one above its own for an even row,
  // below for an odd one, the edge rows standing in for those beyond.
  std::uint32_t NextNearestRow(std::uint32_t y) const {
    const std::uint32_t row = y >> 1;
    return (y & 1) != 0 ? std::min(row + 1, layout.chromaHeight - 1) : (row == 0 ? 0 : row - 1);
  }

  // put(i, b, g, r) for pixels first..first + count - 1 of row y, each chroma column's
  // sum down the rows made once for the run.
  template <class Put>
  void ConvertRun(std::uint32_t first, std::uint32_t count, std::uint32_t y, Put put) const {
    const std::uint32_t row = y >> 1, other = NextNearestRow(y);
    const std::size_t nearest = std::size_t{row} * layout.chromaStride;
    const std::size_t next = std::size_t{other} * layout.chromaStride;
    const std::uint32_t lastColumn = layout.chromaWidth - 1;
    struct Sums {
      std::int32_t before, here, after;
    };
    auto down = [&](const std::uint8_t* plane, std::uint32_t column) {
      return 3 * std::int32_t{plane[nearest + column]} + std::int32_t{plane[next + column]};
    };
    auto start = [&](const std::uint8_t* plane, std::uint32_t column) {
      return Sums{down(plane, column == 0 ? 0 : column - 1), down(plane, column),
                  down(plane, std::min(column + 1, lastColumn))};
    };
    auto step = [&](const std::uint8_t* plane, std::uint32_t column, Sums& sums) {
      sums = {sums.here, sums.after, down(plane, std::min(column + 1, lastColumn))};
    };
    auto upsampled = [](const Sums& sums, std::uint32_t x) {
      return (x & 1) != 0 ? (3 * sums.here + sums.after + 7) >> 4
                          : (3 * sums.here + sums.before + 8) >> 4;
    };
    std::uint32_t column = first >> 1;
    Sums blue = start(planes.blue, column), red = start(planes.red, column);
    const std::uint8_t* luma = planes.luma + std::size_t{y} * layout.lumaStride;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t x = first + i;
      if ((x >> 1) != column) {
        column = x >> 1;
        step(planes.blue, column, blue);
        step(planes.red, column, red);
      }
      const std::int32_t l = luma[x], cb = upsampled(blue, x), cr = upsampled(red, x);
      put(i, std::clamp(l + kYcc.blueFromCb[cb], 0, 255),
          std::clamp(l + ((kYcc.greenFromCb[cb] + kYcc.greenFromCr[cr]) >> 16), 0, 255),
          std::clamp(l + kYcc.redFromCr[cr], 0, 255));
    }
  }
  void Row(std::uint32_t y, std::uint32_t width, std::uint8_t* bgra) const {
    ConvertRun(0, width, y, [bgra](std::uint32_t i, std::int32_t b, std::int32_t g, std::int32_t r) {
      std::uint8_t* pixel = bgra + std::size_t{i} * 4;
      pixel[0] = static_cast<std::uint8_t>(b);
      pixel[1] = static_cast<std::uint8_t>(g);
      pixel[2] = static_cast<std::uint8_t>(r);
      pixel[3] = 255;
    });
  }
  // Pixels first..first + count - 1 of row y as B, G, R, 0, in `out`, which has room
  // for four at least.
  void Run(std::uint32_t first, std::uint32_t count, std::uint32_t y, Float4* out) const {
    if (count <= 4 && RunOfFourFits(first)) {
      RunOfFour(first, y, out);
      return;
    }
    ConvertRun(first, count, y, [out](std::uint32_t i, std::int32_t b, std::int32_t g, std::int32_t r) {
      out[i] = Float4{static_cast<float>(b), static_cast<float>(g), static_cast<float>(r), 0};
    });
  }
  // Whether RunOfFour may start at `first`: chroma columns first / 2 - 1 to
  // first / 2 + 2 lie in the picture, so that no edge repeats.
  bool RunOfFourFits(std::uint32_t first) const {
    return first >= 2 && (first >> 1) + 3 <= layout.chromaWidth;
  }
  // ConvertRun's arithmetic for four pixels from `first` on at once, a pixel in each
  // lane, where RunOfFourFits. The tables' sums are worked out in floats: each is a
  // whole number below 2^24, so exact.
  void RunOfFour(std::uint32_t first, std::uint32_t y, Float4* out) const {
    const std::size_t column = (first >> 1) - 1;
    const std::size_t nearest = std::size_t{y >> 1} * layout.chromaStride + column;
    const std::size_t next = std::size_t{NextNearestRow(y)} * layout.chromaStride + column;
    auto down = [&](const std::uint8_t* plane) {
      return 3 * Widened(plane + nearest) + Widened(plane + next);
    };
    // Each pixel's own chroma column, of the four read, three times, and the one beside
    // it, toward the pixel's side.
    const bool odd = (first & 1) != 0;
    auto upsampled = [odd](Int4 sums) {
      const Int4 weighed = odd ? 3 * __builtin_shufflevector(sums, sums, 1, 2, 2, 3) +
                                     __builtin_shufflevector(sums, sums, 2, 1, 3, 2) + Int4{7, 8, 7, 8}
                               : 3 * __builtin_shufflevector(sums, sums, 1, 1, 2, 2) +
                                     __builtin_shufflevector(sums, sums, 0, 2, 1, 3) + Int4{8, 7, 8, 7};
      return __builtin_convertvector((weighed >> 4) - 128, Float4);
    };
    const Float4 cb = upsampled(down(planes.blue)), cr = upsampled(down(planes.red));
    const Float4 luma =
        __builtin_convertvector(Widened(planes.luma + std::size_t{y} * layout.lumaStride + first), Float4);
    const Float4 b = ClampedToBytes(luma + FloorOver65536(116130.0f * cb + 32768));
    const Float4 g = ClampedToBytes(luma + FloorOver65536(-22554.0f * cb + 32768 - 46802.0f * cr));
    const Float4 r = ClampedToBytes(luma + FloorOver65536(91881.0f * cr + 32768));
    // From a pixel in each lane to a pixel's channels in lanes.
    const Float4 none = {0, 0, 0, 0};
    const Float4 bg01 = __builtin_shufflevector(b, g, 0, 4, 1, 5);
    const Float4 bg23 = __builtin_shufflevector(b, g, 2, 6, 3, 7);
    const Float4 r01 = __builtin_shufflevector(r, none, 0, 4, 1, 5);
    const Float4 r23 = __builtin_shufflevector(r, none, 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(bg01, r01, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(bg01, r01, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(bg23, r23, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(bg23, r23, 2, 3, 6, 7);
  }
  // Four bytes from `bytes` on, one in each lane.
  static Int4 Widened(const std::uint8_t* bytes) {
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    using Shorts8 = std::uint16_t __attribute__((vector_size(16)));
    std::int32_t four;
    std::memcpy(&four, bytes, sizeof four);
    // Each byte interleaved with a zero byte, then each of those with a zero short.
    const Bytes16 packed = reinterpret_cast<Bytes16>(Int4{four, 0, 0, 0});
    const Shorts8 shorts = reinterpret_cast<Shorts8>(__builtin_shufflevector(
        packed, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    return reinterpret_cast<Int4>(__builtin_shufflevector(shorts, Shorts8{}, 0, 8, 1, 9, 2, 10, 3, 11));
  }
  // sum / 65536 rounded down, as >> 16 rounds it.
  static Float4 FloorOver65536(Float4 sum) {
    const Float4 scaled = sum * (1.0f / 65536);
    const Float4 truncated = __builtin_convertvector(__builtin_convertvector(scaled, Int4), Float4);
    return truncated + __builtin_convertvector(truncated > scaled, Float4);  // -1 where rounded up
  }
  Float4 At(std::uint32_t x, std::uint32_t y) const {
    Float4 pixel;
    ConvertRun(x, 1, y, [&pixel](std::uint32_t, std::int32_t b, std::int32_t g, std::int32_t r) {
      pixel = Float4{static_cast<float>(b), static_cast<float>(g), static_cast<float>(r), 0};
    });
    return pixel;
  }
  // The luma and both chroma rows that row y's pixels from x on are made from.
  void Prefetch(std::uint32_t x, std::uint32_t y) const {
    __builtin_prefetch(planes.luma + std::size_t{y} * layout.lumaStride + x);
    for (const std::uint32_t r : {y >> 1, NextNearestRow(y)}) {
      const std::size_t chroma = std::size_t{r} * layout.chromaStride + (x >> 1);
      __builtin_prefetch(planes.blue + chroma);
      __builtin_prefetch(planes.red + chroma);
    }
  }
};

// The bytes of luma, then blue, then red planes of `layout`, and where each starts.
std::size_t LumaBytes(const Ycc420Layout& layout) {
  return std::size_t{layout.lumaStride} * layout.lumaRows;
}
std::size_t ChromaBytes(const Ycc420Layout& layout) {
  return std::size_t{layout.chromaStride} * (layout.lumaRows / 2);
}
std::size_t PlanesBytes(const Ycc420Layout& layout) {
  return LumaBytes(layout) + 2 * ChromaBytes(layout);
}
Ycc420Planes PlanesOf(std::uint8_t* bytes, const Ycc420Layout& layout) {
  std::uint8_t* blue = bytes + LumaBytes(layout);
  return {bytes, blue, blue + ChromaBytes(layout)};
}

// Kept row y filtered across texel column x's run, in order from its first pixel.
// Its padding taps would add +0 to sums that are never -0, so running over the count
// alone gives RowResampler's bits.
template <class Pixels>
Float4 FilterRun(const Pixels& pixels, std::uint32_t y, const FilterTable& columns, int x) {
  const std::uint32_t count = columns.count[x];
  const float* weight = &columns.weights[std::size_t(x) * columns.taps];
  const std::uint32_t first = columns.first[x];
  Float4 filtered = {0, 0, 0, 0};
  for (std::uint32_t j = 0; j < count; ++j) filtered += weight[j] * pixels.At(first + j, y);
  return filtered;
}

// FilterRun over pixels already converted, `run` holding those from column `low` on.
Float4 FilterConverted(const Float4* run, std::uint32_t low, const FilterTable& columns, int x) {
  const std::uint32_t count = columns.count[x];
  const float* weight = &columns.weights[std::size_t(x) * columns.taps];
  const Float4* pixel = run + (columns.first[x] - low);
  Float4 filtered = {0, 0, 0, 0};
  for (std::uint32_t j = 0; j < count; ++j) filtered += weight[j] * pixel[j];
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
template <class Pixels>
Float4 WorkOut(const Pixels& pixels, const FilterTable& columns, const FilterTable& rows, int x,
               int y) {
  const std::uint32_t count = rows.count[y];
  const float* weight = &rows.weights[std::size_t(y) * rows.taps];
  Float4 sum = {0, 0, 0, 0};
  for (std::uint32_t k = 0; k < count; ++k) {
    sum += weight[k] * FilterRun(pixels, rows.first[y] + k, columns, x);
  }
  return sum;
}

// Two values weighed and summed as a loop over a count of two sums them. Its first
// addition, to +0, changes no bits: weights and values are never negative, so no
// product is -0.
Float4 TwoTaps(const float* weight, const Float4* value) {
  return weight[0] * value[0] + weight[1] * value[1];
}

// WorkOutFootprint's sums the short way for what an enlargement's footprints mostly
// are: each texel reading two source columns and two rows, both texel columns within
// the four pixels of one RunOfFour and both texel rows within three source rows.
// False, nothing worked out, for any other footprint.
template <class Pixels>
bool WorkOutTwoTaps(const Pixels& pixels, const FilterTable& columns, const FilterTable& rows,
                    int x0, int x1, int y0, int y1, Float4 sums[4]) {
  const std::uint32_t left = columns.first[x0], right = columns.first[x1];
  const std::uint32_t top = rows.first[y0], bottom = rows.first[y1];
  const bool twoTaps = columns.count[x0] == 2 && columns.count[x1] == 2 && rows.count[y0] == 2 &&
                       rows.count[y1] == 2;
  if (!twoTaps || right < left || right - left > 2 || bottom < top || bottom - top > 1 ||
      !pixels.RunOfFourFits(left)) {
    return false;
  }
  const float* acrossLeft = &columns.weights[std::size_t(x0) * columns.taps];
  const float* acrossRight = &columns.weights[std::size_t(x1) * columns.taps];
  Float4 filteredLeft[3], filteredRight[3];
  for (std::uint32_t k = 0; k < bottom - top + 2; ++k) {
    Float4 run[4];
    pixels.RunOfFour(left, top + k, run);
    filteredLeft[k] = TwoTaps(acrossLeft, run);
    filteredRight[k] = TwoTaps(acrossRight, run + (right - left));
  }
  const float* downTop = &rows.weights[std::size_t(y0) * rows.taps];
  const float* downBottom = &rows.weights[std::size_t(y1) * rows.taps];
  sums[0] = TwoTaps(downTop, filteredLeft);
  sums[1] = TwoTaps(downTop, filteredRight);
  sums[2] = TwoTaps(downBottom, filteredLeft + (bottom - top));
  sums[3] = TwoTaps(downBottom, filteredRight + (bottom - top));
  return true;
}

// The most source rows one footprint's two texel rows share their filtering over, and
// the most source columns of a row its two texel columns share their conversion over.
constexpr std::uint32_t kMaxSharedRows = 8;
constexpr std::uint32_t kMaxSharedColumns = 16;

// The source rows (or columns) texel rows y0 and y1 reach together: from `low` up to `high`.
struct SharedRows {
  std::uint32_t low, high;
  SharedRows(const FilterTable& rows, int y0, int y1)
      : low(std::min(rows.first[y0], rows.first[y1])),
        high(std::max(rows.first[y0] + rows.count[y0], rows.first[y1] + rows.count[y1])) {}
  bool Shareable(std::uint32_t most = kMaxSharedRows) const { return high - low <= most; }
};

// The sums of texels (x0, y0), (x1, y0), (x0, y1), (x1, y1), each source row the two
// texel rows reach filtered once per column: the same operations as WorkOut's for each.
template <class Pixels>
void WorkOutFootprint(const Pixels& pixels, const FilterTable& columns, const FilterTable& rows,
                      int x0, int x1, int y0, int y1, Float4 sums[4]) {
  if (WorkOutTwoTaps(pixels, columns, rows, x0, x1, y0, y1, sums)) return;
  const SharedRows shared(rows, y0, y1);
  if (!shared.Shareable()) {  // rows far apart (wrapped) or a strong reduction
    sums[0] = WorkOut(pixels, columns, rows, x0, y0);
    sums[1] = WorkOut(pixels, columns, rows, x1, y0);
    sums[2] = WorkOut(pixels, columns, rows, x0, y1);
    sums[3] = WorkOut(pixels, columns, rows, x1, y1);
    return;
  }
  const std::uint32_t low = shared.low;
  Float4 left[kMaxSharedRows], right[kMaxSharedRows];
  bool converted = false;
  if constexpr (Pixels::kConvertsRuns) {
    // Pixels that cost a conversion are converted once for both columns.
    const SharedRows across(columns, x0, x1);
    converted = across.Shareable(kMaxSharedColumns);
    for (std::uint32_t r = low; converted && r < shared.high; ++r) {
      Float4 run[kMaxSharedColumns];
      pixels.Run(across.low, across.high - across.low, r, run);
      left[r - low] = FilterConverted(run, across.low, columns, x0);
      right[r - low] = FilterConverted(run, across.low, columns, x1);
    }
  }
  if (!converted) {
    for (std::uint32_t r = low; r < shared.high; ++r) {
      left[r - low] = FilterRun(pixels, r, columns, x0);
      right[r - low] = FilterRun(pixels, r, columns, x1);
    }
  }
  sums[0] = SumDown(rows, y0, left + (rows.first[y0] - low));
  sums[1] = SumDown(rows, y0, right + (rows.first[y0] - low));
  sums[2] = SumDown(rows, y1, left + (rows.first[y1] - low));
  sums[3] = SumDown(rows, y1, right + (rows.first[y1] - low));
}

// Four texels' sums as RowResampler rounds them, into their words; alpha 255 unless
// the format keeps it.
void TexelWords(const Float4 sums[4], D3DFORMAT format, std::uint32_t words[4]) {
  const Byte16 bytes = RoundFourToBytes(sums[0], sums[1], sums[2], sums[3]);
  std::memcpy(words, &bytes, sizeof bytes);
  if (format == D3DFMT_A8R8G8B8) return;
  for (int k = 0; k < 4; ++k) words[k] |= 0xFF000000u;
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

template <class Work>
auto ResampledTexels::WithPixels(Work work) const {
  const std::size_t stride = std::size_t{width_} * pixelBytes_;
  switch (pixelBytes_) {
    case 0:
      return work(Ycc420Pixels{PlanesOf(packed_.data(), layout_), layout_});
    case 1:
      return work(PackedPixels<1>{pixels_, stride, width_});
    case 3:
      return work(PackedPixels<3>{pixels_, stride, width_});
    default:
      return work(PackedPixels<4>{pixels_, stride, width_});
  }
}

std::optional<Ycc420Planes> ResampledTexels::KeepYcc420(const Ycc420Layout& layout) noexcept {
  const bool fits = layout.lumaStride >= width_ && layout.lumaRows >= height_ &&
                    layout.lumaRows % 2 == 0 && layout.chromaWidth == (width_ + 1) / 2 &&
                    layout.chromaHeight == (height_ + 1) / 2 && layout.chromaWidth > 2 &&
                    layout.chromaStride >= layout.chromaWidth;
  if (pixelBytes_ != 3 || !fits) return std::nullopt;
  try {
    packed_ = platform::PageMemory(PlanesBytes(layout), platform::PageMemory::Touch::OnFirstUse);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  pixelBytes_ = 0;
  pixels_ = packed_.data();
  layout_ = layout;
  return PlanesOf(packed_.data(), layout_);
}

std::uint32_t ResampledTexels::Texel32(int x, int y) const noexcept {
  const Float4 sum =
      WithPixels([&](const auto& pixels) { return WorkOut(pixels, columns_, rows_, x, y); });
  const Float4 sums[4] = {sum, sum, sum, sum};
  std::uint32_t words[4];
  TexelWords(sums, format_, words);
  return words[0];
}

void ResampledTexels::Footprint(int x0, int x1, int y0, int y1, std::uint32_t out[4]) const noexcept {
  Float4 sums[4];
  WithPixels([&](const auto& pixels) {
    WorkOutFootprint(pixels, columns_, rows_, x0, x1, y0, y1, sums);
  });
  TexelWords(sums, format_, out);
}

void ResampledTexels::Prefetch(int x0, int x1, int y0, int y1) const noexcept {
  const SharedRows shared(rows_, y0, y1);
  if (!shared.Shareable()) return;  // as rare as WorkOutFootprint's own way round
  const std::uint32_t left = columns_.first[x0], right = columns_.first[x1];
  WithPixels([&](const auto& pixels) {
    for (std::uint32_t r = shared.low; r < shared.high; ++r) {
      pixels.Prefetch(left, r);
      pixels.Prefetch(right, r);
    }
  });
}

bool ResampledTexels::Fill(std::uint8_t* bits, std::size_t pitch) const noexcept {
  try {
    RowResampler resampler(width_, height_, level_.width, level_.height,
                           [&](std::uint32_t y, const std::uint8_t* bgra) {
                             ConvertRow(bgra, level_.width, y, format_, Dither::kNone,
                                        bits + y * pitch);
                           });
    std::vector<std::uint8_t> row(std::size_t{width_} * 4);
    WithPixels([&](const auto& pixels) {
      for (std::uint32_t y = 0; y < height_; ++y) {
        pixels.Row(y, width_, row.data());
        resampler.PushRow(row.data());
      }
    });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace d3dx9
