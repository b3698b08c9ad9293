/*
 * Sizes the texture, fills its top level from the image and builds the chain below. Whether the
 * top was resampled is recorded, since DitherFor needs it later.
 */
#include "d3dx9/texture_levels.h"

#include "d3dx9/mip_chain.h"

namespace d3dx9 {

TextureLevels BuildTextureLevels(DecodedImage image, const TextureLimits& limits) {
  const TextureSize size = ChooseTextureSize(image.width, image.height, limits);
  TextureLevels texture;
  texture.format = image.format;
  texture.topResampled = size.width != image.width || size.height != image.height;
  DecodedImage top = texture.topResampled ? ResampleTriangle(image, size.width, size.height)
                                           : std::move(image);
  texture.levels = BuildMipChain(std::move(top), FullChainLevelCount(size.width, size.height));
  return texture;
}

Dither DitherFor(const TextureLevels& levels, std::size_t index) {
  // An unchanged top level still holds the reader's widened values, which plain rounding restores.
  return index > 0 || levels.topResampled ? Dither::kOrdered4x4 : Dither::kNone;
}

}  // namespace d3dx9
