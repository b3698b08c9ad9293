// 8-bit R, G, B pixels as a file stores them put into the B, G, R order of the texture
// formats, with SSSE3's byte shuffle where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3dx9 {

// Swaps the first and third byte of each of `count` three-byte pixels.
void SwapRedAndBlue(std::uint8_t* pixels, std::size_t count) noexcept;

// Writes `count` pixels B, G, R, 255 to `bgrx` from the R, G, B pixels of `rgb`.
void RgbToBgrx(const std::uint8_t* rgb, std::size_t count, std::uint8_t* bgrx) noexcept;

}  // namespace d3dx9
