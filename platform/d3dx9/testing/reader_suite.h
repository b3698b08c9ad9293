// The shared suites' files as cases for a whole-image reader's tests: a good file must
// decode like Pillow's decode of its reference, a bad one must be refused. A reader's
// test names its fixtures and tables; the checks are these.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>

namespace d3dx9::testing {

using WholeImageReader = ReadResult (*)(FileBytes);

// A suite file and what it must decode like; both paths are relative to the shared test data.
struct SuiteCase {
  const char* file;
  const char* reference;  // a rendering of it, or the file itself where Pillow reads it right
  D3DFORMAT format;
  bool compareAlpha = true;
  // False when the rendering stores black under its fully transparent pixels, which an
  // image without alpha shows in the file's colour: those pixels are not compared.
  bool referenceColoursClearPixels = true;
};

inline std::ostream& operator<<(std::ostream& out, const SuiteCase& c) { return out << c.file; }

using ReferenceSuiteTest = ::testing::TestWithParam<SuiteCase>;
using RefusedSuiteTest = ::testing::TestWithParam<const char*>;  // a suite file's path

// Takes the image's colour where the reference is fully transparent, so that only the
// pixels the reference shows are compared.
inline void IgnoreClearPixels(const DecodedImage& image, RgbaPixels& reference) {
  for (std::size_t i = 0; i + 3 < reference.rgba.size(); i += 4) {
    if (reference.rgba[i + 3] != 0) continue;
    reference.rgba[i] = image.bgra[i + 2];
    reference.rgba[i + 1] = image.bgra[i + 1];
    reference.rgba[i + 2] = image.bgra[i];
  }
}

// `read` gives c.file the expected format, opaque unless A8R8G8B8, and every channel
// within `tolerance` of the reference's.
inline void ExpectDecodesLikeTheReference(WholeImageReader read, const SuiteCase& c,
                                          int tolerance = 1) {
  const auto bytes = ReadTestFile(c.file);
  ASSERT_FALSE(bytes.empty());
  const auto image = read(bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, c.format);
  if (image->format != D3DFMT_A8R8G8B8) {
    EXPECT_TRUE(IsOpaque(*image));
  }
  auto reference = ReferenceDecode(c.reference);
  ASSERT_GT(reference.width, 0u) << "Pillow could not read " << c.reference;
  if (!c.referenceColoursClearPixels && reference.rgba.size() == image->bgra.size()) {
    IgnoreClearPixels(*image, reference);
  }
  EXPECT_TRUE(Matches(*image, reference, c.compareAlpha, tolerance));
}

inline void ExpectRefused(WholeImageReader read, const char* file) {
  const auto bytes = ReadTestFile(file);
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(read(bytes).has_value());
}

}  // namespace d3dx9::testing
