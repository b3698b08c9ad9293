#include "d3dx9/rgb_order.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The C library's header is written in C, and strict C++ has no _Bool (clang's says so).
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define KALVETTA_HAS_SSSE3_PATH 1
#endif

namespace d3dx9 {
namespace {

void SwapRedAndBlueScalar(std::uint8_t* pixels, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i, pixels += 3) {
    const std::uint8_t red = pixels[0];
    pixels[0] = pixels[2];
    pixels[2] = red;
  }
}

void RgbToBgrxScalar(const std::uint8_t* rgb, std::size_t count, std::uint8_t* bgrx) noexcept {
  for (std::size_t i = 0; i < count; ++i, rgb += 3, bgrx += 4) {
    bgrx[0] = rgb[2];
    bgrx[1] = rgb[1];
    bgrx[2] = rgb[0];
    bgrx[3] = 0xFF;
  }
}

#ifdef KALVETTA_HAS_SSSE3_PATH
// The C library's own record of the processor, made as the program loads: the compiler's
// check would ask the processor again at start, and on a virtual machine each question
// traps, 0.07 ms in all.
bool HasSsse3() noexcept { return CPU_FEATURE_ACTIVE(SSSE3); }

// Five pixels a step, sixteen bytes read and written: the sixteenth is written back as
// it was and is the first of the next step's. Each step's bytes are read before the
// step before it is written, so that no read waits on a write it overlaps.
__attribute__((target("ssse3"))) void SwapRedAndBlueSsse3(std::uint8_t* pixels,
                                                          std::size_t count) noexcept {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  if (count >= 6) {  // six pixels hold sixteen bytes
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    for (; count >= 11; count -= 5, pixels += 15) {  // and eleven the next step's too
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 15));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_shuffle_epi8(bytes, order));
      bytes = next;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_shuffle_epi8(bytes, order));
    count -= 5;
    pixels += 15;
  }
  SwapRedAndBlueScalar(pixels, count);
}

// Four pixels a step: twelve of sixteen bytes read used.
__attribute__((target("ssse3"))) void RgbToBgrxSsse3(const std::uint8_t* rgb, std::size_t count,
                                                     std::uint8_t* bgrx) noexcept {
  const __m128i order =
      _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);  // -1: a zero
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; count >= 6; count -= 4, rgb += 12, bgrx += 16) {  // six pixels hold the sixteen bytes
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgrx),
                     _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
  }
  RgbToBgrxScalar(rgb, count, bgrx);
}
#endif

}  // namespace

void SwapRedAndBlue(std::uint8_t* pixels, std::size_t count) noexcept {
#ifdef KALVETTA_HAS_SSSE3_PATH
  if (HasSsse3()) return SwapRedAndBlueSsse3(pixels, count);
#endif
  SwapRedAndBlueScalar(pixels, count);
}

void RgbToBgrx(const std::uint8_t* rgb, std::size_t count, std::uint8_t* bgrx) noexcept {
#ifdef KALVETTA_HAS_SSSE3_PATH
  if (HasSsse3()) return RgbToBgrxSsse3(rgb, count, bgrx);
#endif
  RgbToBgrxScalar(rgb, count, bgrx);
}

}  // namespace d3dx9
