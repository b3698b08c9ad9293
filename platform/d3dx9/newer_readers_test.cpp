// The WebP, TIFF, GIF, AVIF, HEIF and JPEG XL readers against the shared suites: every
// file that should decode matches its reference (Pillow's decode of the file, or the
// suite's reference picture), the damaged ones are refused.
#include "d3dx9/read_avif.h"
#include "d3dx9/read_gif.h"
#include "d3dx9/read_heif.h"
#include "d3dx9/read_jxl.h"
#include "d3dx9/read_tiff.h"
#include "d3dx9/read_webp.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace d3dx9 {
namespace {

using testing::ReadTestFile;
using testing::RgbaPixels;
using testing::SharedTestdata;

// Pillow's decode of `path` (the first frame; 16-bit samples scaled to 8 bits); width 0
// when Pillow fails.
RgbaPixels DecodeWithPillow8Bit(const std::filesystem::path& path) {
  return testing::RunReferenceScript("reference_8bit.py", path);
}

// The largest difference of a channel, colour compared only where the reference's
// alpha is at least `minAlpha` (premultiplied sources lose colour where alpha is
// small); 256 when the sizes differ.
int MaxDifference(const DecodedImage& image, const RgbaPixels& reference, int minAlpha) {
  if (image.width != reference.width || image.height != reference.height) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    const std::uint8_t* ours = &image.bgra[i * 4];
    const std::uint8_t* theirs = &reference.rgba[i * 4];
    worst = std::max(worst, std::abs(ours[3] - theirs[3]));
    if (theirs[3] < minAlpha || (ours[3] == 0 && theirs[3] == 0)) continue;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(ours[2 - c] - theirs[c]));
  }
  return worst;
}

bool IsOpaque(const DecodedImage& image) { return testing::IsOpaque(image); }

struct Suite {
  const char* folder;
  std::vector<std::string> extensions;
  ReadResult (*read)(FileBytes);
  // The reference is Pillow's decode of the file itself, not a picture in ref/.
  bool referenceIsFile = false;
  int tolerance = 1;
  std::set<std::string> refused;   // damaged files, or ones the library cannot read
  std::set<std::string> optional;  // decoded or refused, either is right
  std::map<std::string, int> tolerances;  // lossy files, by the size of their error
  int minAlpha = 0;
  // Names holding one of these are optional too (kinds the readers need not decode).
  std::vector<std::string> optionalKinds;
  // Decoded, but the library here disagrees with the suite's reference.
  std::map<std::string, std::string> knownLibraryFaults;
  // Files whose own reference picture is wrong, and the picture to use instead.
  std::map<std::string, std::string> otherReference;

  bool IsOptional(const std::string& relative) const {
    return optional.count(relative) != 0 ||
           std::any_of(optionalKinds.begin(), optionalKinds.end(),
                       [&](const std::string& kind) { return relative.find(kind) != std::string::npos; });
  }
};

// The reference picture of `relative` (a path under the suite's folder): ref/NAME.png
// beside it, or the conformance suite's ref.png; empty when there is none.
std::filesystem::path ReferencePicture(const std::filesystem::path& file) {
  const auto beside = file.parent_path() / "ref" / (file.filename().string() + ".png");
  if (std::filesystem::exists(beside)) return beside;
  const auto conformance = file.parent_path() / "ref.png";
  if (std::filesystem::exists(conformance)) return conformance;
  // libtiffpic/depth/ keeps its references in libtiffpic/ref/depth/.
  const auto parent = file.parent_path().parent_path() / "ref" / file.parent_path().filename() /
                      (file.filename().string() + ".png");
  if (std::filesystem::exists(parent)) return parent;
  return {};
}

const std::map<std::string, Suite>& Suites() {
  static const std::map<std::string, Suite> suites = {
      {"webp",
       {"webp", {".webp"}, ReadWebp, true, 1,
        {"derived/bricks-color.lossless.truncated-10000.webp", "derived/hopper.bad-vp8-start-code.webp",
         "derived/hopper.truncated-2000.webp", "derived/hopper.zero-width.webp",
         "derived/pjw-thumbnail.lossless.bad-vp8l-signature.webp", "derived/random_lossy.truncated-8000.webp",
         "derived/riff-header-only.webp", "derived/transparent.truncated-in-ALPH.webp"}}},
      {"gif",
       {"gif", {".gif"}, ReadGif, false, 0,
        {"wuffs/artificial/no-frames.gif", "wuffs/artificial/pixel-data-none.gif",
         "wuffs/artificial/pixel-data-not-enough.gif", "wuffs/artificial/zero-width-frame.gif",
         "wuffs/hippopotamus.interlaced.truncated.gif", "image-gif/issue-101-infinite-empty-loop.gif",
         "image-gif/issue-117-out-of-range.gif", "image-gif/issue-96-small-codesize-2.gif",
         "image-gif/issue-96-small-codesize.gif", "image-rs/zero-loop-count.gif",
         "pillow/decompression_bomb.gif", "pillow/zero_width.gif",
         // giflib, like gif2rgb, fails on its LZW data; Pillow reads it.
         "pillow/issue_2811.gif"},
        {"pillow/no_palette.gif", "pillow/no_palette_with_background.gif"}}},
      {"tiff",
       {"tiff", {".tif", ".tiff"}, ReadTiff, false, 1,
        {"pillow/libtiff_segfault.tif", "pillow/seek_too_large.tif",
         "pillow/oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif"},
        {"image-rs/clusterfuzz-testcase-minimized-fuzzer_script_tiff-5026894169374720.tif",
         "libtiff-images/BigTIFF.tif", "libtiff-images/BigTIFFMotorola.tif",
         "libtiffpic/ycbcr-cat.tif", "pillow/tiff_strip_cmyk_jpeg.tif"},
        {{"libtiff-images/quad-tile.jpg.tiff", 2}, {"pillow/hopper_jpg.tif", 2},
         {"pillow/tiff_strip_cmyk_jpeg.tif", 2},
         // Premultiplied 16-bit samples: the reference agrees with others within 1.7.
         {"pillow/tiff_16bit_RGBa.tiff", 3},
         // Its 16-bit reference rounds apart from its little-endian twin's by 1.
         {"pillow/16bit.MM.cropped.tif", 2}},
        128,
        {"image-tiff-fuzz/", "pillow/crash-", "-24b-", "32f", "64f", "-i8-", "-i16-", "-i32-", "fax3",
         "g4", "group4", "fax4", "compression.tif", "logluv", "hopper_webp", "smallliz", "random-fp16",
         "32b-float", "int8.tif", "separate_planar_extra_samples"},
        {},
        // Its 16-bit reference holds 255 everywhere; the 8-bit flower is the same picture
        // (within 1 at every depth from 10 bits).
        {{"libtiffpic/depth/flower-minisblack-16.tif", "libtiffpic/ref/depth/flower-minisblack-08.tif.png"}}}},
      {"avif",
       // Lossy 10- and 12-bit files are converted to 8 bits by avifdec within 2 of libavif's
       // own conversion, which this reader uses.
       {"avif", {".avif"}, ReadAvif, false, 2,
        {"made-here/hopper.10bit-420.truncated-1500.avif",
         "libavif/sofa_grid1x5_420_dimg_repeat.avif"},
        // Current libavif refuses it (non-essential transforms); Debian's decodes it.
        {"libavif/clap_irot_imir_non_essential.avif"}}},
      {"heif",
       {"heif", {".heic", ".heif"}, ReadHeif, false, 1,
        {"libheif/clap-overflow-divide-zero.heic",
         "libheif/crash-20ca2625096a205937b809a7841e7f019f0b2dc6.heic", "libheif/github_15.heic",
         "made-here/hopper.8bit.truncated-3000.heic"},
        {"libheif/avc32.heif", "libheif/hevc32-mini.heif", "libheif/jpeg32.heif",
         "libheif/uncompressed_comp_RGB.heif"}}},
      {"jxl",
       {"jxl", {".jxl"}, ReadJxl, false, 1,
        {"made-here/hopper.container.truncated-20.jxl", "made-here/hopper.lossy-d1.truncated-2000.jxl"},
        // Both should decode; libjxl 0.7 refuses them (djxl too).
        {"libjxl-testdata/splines.jxl", "libjxl-testdata/square-extended-size-container.jxl"},
        {},
        0,
        {},
        {{"conformance/alpha_nonpremultiplied/input.jxl", "djxl 0.7 differs from it too"},
         {"conformance/alpha_triangles/input.jxl", "djxl 0.7 differs from it too"}}}},
  };
  return suites;
}

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> names;
  for (const auto& [name, suite] : Suites()) {
    const auto root = SharedTestdata(suite.folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const auto relative = std::filesystem::relative(entry.path(), root);
      if (!entry.is_regular_file() || relative.string().find("ref/") != std::string::npos) continue;
      std::string extension = entry.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      if (std::find(suite.extensions.begin(), suite.extensions.end(), extension) !=
          suite.extensions.end()) {
        names.push_back(name + "/" + relative.string());
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class NewerFormatSuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NewerFormatSuiteTest, MatchesTheReferenceOrIsRefused) {
  const std::string& param = GetParam();
  const std::string suiteName = param.substr(0, param.find('/'));
  const std::string relative = param.substr(param.find('/') + 1);
  const Suite& suite = Suites().at(suiteName);
  const auto path = SharedTestdata(std::string(suite.folder) + "/" + relative);
  const std::vector<std::uint8_t> bytes = ReadTestFile(std::string(suite.folder) + "/" + relative);
  ASSERT_FALSE(bytes.empty());
  const ReadResult image = suite.read(bytes);
  if (suite.refused.count(relative) != 0) {
    EXPECT_FALSE(image);
    return;
  }
  if (suite.IsOptional(relative) && !image) return;
  ASSERT_TRUE(image) << ReadErrorText(image.error());
  EXPECT_EQ(image->bgra.size(), std::size_t{image->width} * image->height * 4);
  if (image->format != D3DFMT_A8R8G8B8) {
    EXPECT_TRUE(IsOpaque(*image));
  }
  const auto other = suite.otherReference.find(relative);
  const std::filesystem::path referencePath =
      other != suite.otherReference.end() ? SharedTestdata(std::string(suite.folder) + "/" + other->second)
      : suite.referenceIsFile            ? path
                                           : ReferencePicture(path);
  if (referencePath.empty()) return;  // no reference: decoding is what is asked
  if (const auto fault = suite.knownLibraryFaults.find(relative);
      fault != suite.knownLibraryFaults.end()) {
    GTEST_SKIP() << "libjxl 0.7 here does not decode it like its reference: " << fault->second;
  }
  const RgbaPixels reference = DecodeWithPillow8Bit(referencePath);
  ASSERT_GT(reference.width, 0u) << referencePath;
  const auto tolerance = suite.tolerances.find(relative);
  EXPECT_LE(MaxDifference(*image, reference, suite.minAlpha),
            tolerance != suite.tolerances.end() ? tolerance->second : suite.tolerance)
      << "against " << referencePath;
}

INSTANTIATE_TEST_SUITE_P(Suites, NewerFormatSuiteTest, ::testing::ValuesIn(SuiteFiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace d3dx9
