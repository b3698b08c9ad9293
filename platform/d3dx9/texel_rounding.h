// A texel's filtered sums rounded to bytes as every resampler here rounds them:
// clamped to 0...255 after adding a half, then truncated.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>

namespace d3dx9 {

// A texel's four channels as one vector, in the compiler's portable vector types; each
// lane's arithmetic is the resampler's for that channel.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Byte16 = std::uint8_t __attribute__((vector_size(16)));

// `values < 0 ? 0 : values`, then `255 < values ? 255 : values`, lane by lane: what
// the SSE max and min do with these operands, NaN and -0 alike.
inline Float4 ClampedToBytes(Float4 values) {
  const Float4 low = {0, 0, 0, 0}, high = {255, 255, 255, 255};
#if defined(__SSE2__)
  return _mm_min_ps(high, _mm_max_ps(low, values));
#else
  values = values < low ? low : values;
  return high < values ? high : values;
#endif
}

inline Int4 RoundedChannels(Float4 sum) {
  return __builtin_convertvector(ClampedToBytes(sum + 0.5f), Int4);
}

// Four texels' sums as their sixteen bytes, in order. The clamp leaves 0...255, so the
// saturating packs of SSE2 keep every value.
inline Byte16 RoundFourToBytes(Float4 a, Float4 b, Float4 c, Float4 d) {
#if defined(__SSE2__)
  const auto rounded = [](Float4 sum) { return reinterpret_cast<__m128i>(RoundedChannels(sum)); };
  const __m128i first = _mm_packs_epi32(rounded(a), rounded(b));
  const __m128i second = _mm_packs_epi32(rounded(c), rounded(d));
  return reinterpret_cast<Byte16>(_mm_packus_epi16(first, second));
#else
  Byte16 bytes;
  const Int4 channels[4] = {RoundedChannels(a), RoundedChannels(b), RoundedChannels(c),
                            RoundedChannels(d)};
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(channels[i / 4][i % 4]);
  return bytes;
#endif
}

}  // namespace d3dx9
