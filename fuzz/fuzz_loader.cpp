// The whole texture loader from bytes, without a device: the readers in order, the
// sizing, the top-level resample, the mip chain and the conversion of every level.
#include "d3dx9/image_decoder.h"
#include "d3dx9/texel_conversion.h"
#include "d3dx9/texture_levels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<d3dx9::DecodedImage> image = d3dx9::DecodeImageFile(d3dx9::FileBytes(data, size));
  if (!image) return 0;
  const std::size_t texelBytes = d3dx9::LoaderBytesPerTexel(image->format);
  if (texelBytes == 0) return 0;
  const d3dx9::TextureLevels texture =
      d3dx9::BuildTextureLevels(std::move(*image), d3dx9::DeviceTextureLimits());
  std::vector<std::uint8_t> texels;
  for (std::size_t index = 0; index < texture.levels.size(); ++index) {
    const d3dx9::DecodedImage& level = texture.levels[index];
    const std::size_t pitch = std::size_t{level.width} * texelBytes;
    texels.assign(pitch * level.height, 0);
    d3dx9::ConvertLevel(level, texture.format, d3dx9::DitherFor(texture, index), texels.data(), pitch);
  }
  return 0;
}
