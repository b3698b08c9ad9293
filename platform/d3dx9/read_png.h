// PNG files through libpng: every colour type and bit depth, interlaced or not, palette
// and colour-key transparency; 16-bit channels rounded to 8 bits.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/image_rows.h"

#include <cstddef>
#include <optional>

namespace d3dx9 {

class ByteSource;

inline constexpr std::size_t kPngSignatureBytes = 8;

// Whether `start`, a file's first bytes, begins with PNG's signature.
bool HasPngSignature(FileBytes start);

// The stored colour values, without gamma or colour-profile correction, or why not:
// libpng refused the data (CRC errors in critical chunks included), or the image is
// beyond the size cap or the file's budget. Grey images give L8, any transparency (alpha
// channel or tRNS) A8R8G8B8, the rest X8R8G8B8.
ReadResult ReadPng(FileBytes bytes);

// The same decode, each row handed to `sink` as libpng makes it (an interlaced image's
// rows once all its passes are read). The image data is inflated ahead on a second
// thread when there is enough of it to gain.
ReadOutcome ReadPngRows(FileBytes bytes, RowSink& sink);

// The same decode of the file `bytes` reads, from memory or a window at a time.
ReadOutcome ReadPngFrom(ByteSource& bytes, RowSink& sink);

// Who inflates the image data: libpng as it unfilters, or a thread ahead of it. The
// outcome is the same either way.
enum class PngInflation { kByLibpng, kAhead };
ReadOutcome ReadPngRowsWith(ByteSource& bytes, RowSink& sink, PngInflation inflation);

}  // namespace d3dx9
