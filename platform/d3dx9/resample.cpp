/*
 * Chooses power-of-two texture sizes and resamples images in two passes, horizontal then vertical.
 * Both passes take their weights from the same kind of table, built once per axis, so the pixel
 * loops only multiply and add. Intermediate rows stay in floating point, and rounding to bytes
 * happens once, after the vertical sum.
 */
#include "d3dx9/resample.h"

#include "d3d9/device_limits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace d3dx9 {
namespace {

// A power of two is returned unchanged and 300 becomes 512; zero gives 1.
std::uint32_t RoundUpToPowerOfTwo(std::uint32_t value) {
  std::uint32_t power = 1;
  while (power < value) power <<= 1;  // value <= kMaxImagePixels, so this cannot overflow
  return power;
}

}  // namespace

// Shrinking 4 samples to 2 gives scale 2 and radius 2. Output 0 is centred at 0.5 and reaches
// samples -1 to 2 with weights 0.25, 0.75, 0.75, 0.25. Sample -1 folds onto sample 0, and dividing
// by the total of 2 leaves 0.5, 0.375, 0.125.
FilterTable MakeTriangleTable(std::uint32_t sourceSize, std::uint32_t destinationSize) {
  const double scale = static_cast<double>(sourceSize) / destinationSize;
  // When enlarging, the radius stays at 1: a narrower span could fall between two samples and
  // leave a total of zero to divide by.
  const double radius = std::max(1.0, scale);
  FilterTable table;
  // An upper bound on the samples one output can reach; clamping to the image means it need never
  // exceed the source size.
  table.taps = static_cast<std::uint32_t>(std::min<double>(std::ceil(2 * radius) + 1, sourceSize));
  table.first.resize(destinationSize);
  table.count.resize(destinationSize);
  table.weights.assign(std::size_t{destinationSize} * table.taps, 0.0f);
  std::vector<double> accumulated(table.taps);
  for (std::uint32_t out = 0; out < destinationSize; ++out) {
    const double centre = (out + 0.5) * scale - 0.5;  // in source pixel coordinates
    // Adding 1 after floor, and subtracting 1 after ceil below, keeps only samples strictly inside
    // the radius, since those exactly on it weigh nothing.
    const auto lowest = static_cast<std::int64_t>(std::floor(centre - radius)) + 1;
    const auto highest = static_cast<std::int64_t>(std::ceil(centre + radius)) - 1;
    const auto lastIndex = static_cast<std::int64_t>(sourceSize) - 1;
    const std::int64_t first = std::clamp<std::int64_t>(lowest, 0, lastIndex);
    const std::int64_t last = std::clamp<std::int64_t>(highest, 0, lastIndex);
    std::fill(accumulated.begin(), accumulated.end(), 0.0);
    double total = 0;
    for (std::int64_t i = lowest; i <= highest; ++i) {
      const double weight = 1.0 - std::abs(static_cast<double>(i) - centre) / radius;
      if (weight <= 0) continue;
      accumulated[std::clamp(i, first, last) - first] += weight;  // border pixels repeat
      total += weight;
    }
    table.first[out] = static_cast<std::uint32_t>(first);
    table.count[out] = static_cast<std::uint32_t>(last - first + 1);
    for (std::uint32_t k = 0; k < table.count[out]; ++k) {
      table.weights[std::size_t{out} * table.taps + k] = static_cast<float>(accumulated[k] / total);
    }
  }
  return table;
}

namespace {

// One source row filtered horizontally into 4 floats per destination pixel.
void FilterRow(const std::uint8_t* source, const FilterTable& table, float* out) {
  for (std::size_t x = 0; x < table.first.size(); ++x) {
    const std::uint8_t* pixel = source + std::size_t{table.first[x]} * 4;
    const float* weight = &table.weights[x * table.taps];
    float b = 0, g = 0, r = 0, a = 0;
    for (std::uint32_t k = 0; k < table.count[x]; ++k, pixel += 4) {
      b += weight[k] * pixel[0];
      g += weight[k] * pixel[1];
      r += weight[k] * pixel[2];
      a += weight[k] * pixel[3];
    }
    out[x * 4 + 0] = b, out[x * 4 + 1] = g, out[x * 4 + 2] = r, out[x * 4 + 3] = a;
  }
}

std::uint8_t RoundToByte(float value) {
  // Adding 0.5 makes the truncating cast round to nearest, so 127.5 becomes 128. The clamp comes
  // before the cast because converting an out-of-range float is undefined.
  return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

}  // namespace

TextureLimits DeviceTextureLimits() {
  return {d3d9::kMaxTextureWidth, d3d9::kMaxTextureHeight, d3d9::kMaxTextureAspectRatio};
}

TextureSize ChooseTextureSize(std::uint32_t width, std::uint32_t height,
                              const TextureLimits& limits) {
  // Both sides stay powers of two through the halvings below, so the ratio divisions are exact for
  // the longer side over the shorter and zero the other way round. At most one of the two ratio
  // loops therefore acts. The limits must be at least 1, or a side could reach zero and be divided
  // by.
  TextureSize size{RoundUpToPowerOfTwo(width), RoundUpToPowerOfTwo(height)};
  while (size.width > limits.maxWidth) size.width /= 2;
  while (size.height > limits.maxHeight) size.height /= 2;
  while (size.width / size.height > limits.maxAspectRatio) size.width /= 2;
  while (size.height / size.width > limits.maxAspectRatio) size.height /= 2;
  return size;
}

DecodedImage ResampleTriangle(const DecodedImage& source, std::uint32_t width,
                              std::uint32_t height) {
  const FilterTable columns = MakeTriangleTable(source.width, width);
  const FilterTable rows = MakeTriangleTable(source.height, height);

  // Horizontally filtered source rows, kept in a ring: the run of source rows each
  // destination row reads only moves forward, so each is filtered once.
  const std::uint32_t ringSize = rows.taps;
  // Counts floats in a filtered row and also bytes in a result row, as both hold four channels per
  // destination pixel.
  const std::size_t filteredStride = std::size_t{width} * 4;
  std::vector<float> ring(filteredStride * ringSize);
  // Records which source row each slot holds. It is signed and 64 bits wide so that -1, for an
  // empty slot, differs from every row number.
  std::vector<std::int64_t> ringRow(ringSize, -1);
  const std::size_t sourceStride = std::size_t{source.width} * 4;

  DecodedImage result;
  result.width = width;
  result.height = height;
  result.format = source.format;
  result.bgra.resize(filteredStride * height);
  std::vector<float> sum(filteredStride);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* weight = &rows.weights[std::size_t{y} * rows.taps];
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
      const std::uint32_t row = rows.first[y] + k;
      // A run is contiguous and no longer than the ring, so its rows occupy different slots and
      // cannot overwrite one another. With 5 slots, rows 5 to 9 use slots 0 to 4, and row 10 then
      // replaces row 5.
      float* filtered = &ring[(row % ringSize) * filteredStride];
      if (ringRow[row % ringSize] != row) {
        FilterRow(&source.bgra[row * sourceStride], columns, filtered);
        ringRow[row % ringSize] = row;
      }
      for (std::size_t i = 0; i < filteredStride; ++i) sum[i] += weight[k] * filtered[i];
    }
    std::uint8_t* out = &result.bgra[y * filteredStride];
    for (std::size_t i = 0; i < filteredStride; ++i) out[i] = RoundToByte(sum[i]);
  }
  return result;
}

}  // namespace d3dx9
