/*
 * Checks D3DXCreateTextureFromFileA on sample, generated and damaged image files: the result code,
 * the last-error text, the texture's format and size, and the bytes of its mip levels. A shared
 * fixture makes the device and owns the texture a test loads, and Load puts a marker in the
 * variable first so that a failed call can be seen to leave it alone. Expected pixels come from
 * Pillow or djpeg for the top level, and from DecodeImageFile, BuildTextureLevels and ConvertLevel
 * for whole chains. The noise pictures are made by running /usr/bin/python3, which needs numpy and
 * Pillow.
 */
#include <d3dx9.h>

#include "d3d9/testing/device_test_support.h"
#include "d3d9/texture.h"
#include "d3dx9/testing/reader_testing.h"
#include "d3dx9/image_decoder.h"
#include "d3dx9/mip_chain.h"
#include "d3dx9/texture_levels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

namespace d3dx9 {
namespace {

using testing::MaxChannelDifference;
using testing::SharedTestdata;
using testing::TempFile;

// A value no loader would write, to see that a failing call leaves the variable alone.
IDirect3DTexture9* const kUntouched = reinterpret_cast<IDirect3DTexture9*>(std::uintptr_t{0x5A5A});

// v & (v - 1) clears the lowest set bit, so nothing is left when there was just one: 256 & 255 is
// 0, while 300 & 299 is 296. Zero would pass that test too, hence the separate check.
bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The texture's top level read back as BGRA8 with the same rules the sampler uses.
DecodedImage ReadTopLevel(IDirect3DTexture9* texture) {
  D3DSURFACE_DESC desc{};
  // EXPECT_ and not ASSERT_ throughout, because a fatal assertion returns without a value and so
  // cannot be used in a function that returns an image.
  EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  DecodedImage image;
  image.width = desc.Width;
  image.height = desc.Height;
  image.format = desc.Format;
  for (std::uint32_t y = 0; y < desc.Height; ++y) {
    // Rows start Pitch bytes apart, which may be more than the texels of one row take up, so the
    // offset comes from the pitch and not from the width.
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch;
    for (std::uint32_t x = 0; x < desc.Width; ++x) {
      switch (desc.Format) {
        case D3DFMT_A8R8G8B8:
          image.bgra.insert(image.bgra.end(), row + x * 4, row + x * 4 + 4);
          break;
        case D3DFMT_X8R8G8B8:
          // The fourth byte of an X8 texel has no meaning, so it is replaced by 255, opaque, to
          // compare equal with a reference that has no transparency.
          image.bgra.insert(image.bgra.end(), {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], 255});
          break;
        case D3DFMT_L8:
          // One luminance byte stands for blue, green and red alike.
          image.bgra.insert(image.bgra.end(), {row[x], row[x], row[x], 255});
          break;
        default:
          ADD_FAILURE() << "format " << desc.Format;
          // Four bytes are added even for a format not handled here, such as X1R5G5B5, so that
          // bgra keeps four bytes per pixel and a later comparison still indexes it correctly.
          image.bgra.insert(image.bgra.end(), {0, 0, 0, 0});
      }
    }
  }
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  return image;
}

// Writes a picture of noise, `width` x `height` in Pillow's `mode`, saved with Pillow's
// `saveOptions`; the extension of `path` picks the format.
::testing::AssertionResult WriteNoise(const std::filesystem::path& path, const char* mode, int width,
                                      int height, const char* saveOptions) {
  // The random generator is seeded from the size, so the same width and height give the same noise
  // on every run. Mode P is drawn as grey and then converted, and the save options are evaluated
  // as keyword arguments: "quality=90, subsampling=2" becomes dict(quality=90, subsampling=2).
  const std::string script =
      "import sys, numpy as np\n"
      "from PIL import Image\n"
      "w, h, mode = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]\n"
      "rng = np.random.default_rng(w * 7919 + h)\n"
      "bands = {'L': 1, 'RGB': 3, 'RGBA': 4, 'P': 1}[mode]\n"
      "px = rng.integers(0, 256, (h, w, bands), dtype=np.uint8)\n"
      "im = Image.fromarray(px[:, :, 0] if bands == 1 else px, 'L' if mode == 'P' else mode)\n"
      "if mode == 'P': im = im.convert('P')\n"
      "im.save(sys.argv[1], **eval('dict(' + sys.argv[5] + ')'))\n";
  // Held in a named variable so that it lives until the command below has finished.
  const TempFile scriptFile("noise.py", std::vector<std::uint8_t>(script.begin(), script.end()));
  // The options are wrapped in double quotes because they may hold spaces. An empty string still
  // arrives as argument five and gives dict(), that is, Pillow's defaults. Options must not
  // contain characters the shell treats specially inside double quotes.
  const std::string command = "/usr/bin/python3 " + testing::Quoted(scriptFile.path()) + " " +
                              testing::Quoted(path) + " " + std::to_string(width) + " " +
                              std::to_string(height) + " " + mode + " \"" + saveOptions + "\"";
  if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << command;
  return ::testing::AssertionSuccess();
}

// Base for the loader tests. texture_ belongs to the fixture once a load succeeds and is released
// in TearDown, so a test that releases it earlier has to set it to null.
class TextureLoaderTest : public d3d9::testing::DeviceTest {
 protected:
  void SetUp() override {
    d3d9::testing::DeviceTest::SetUp();
    MakeDevice();
  }
  void TearDown() override {
    // The marker is not an object, so calling Release on it would crash. The real texture goes
    // before the base fixture tears down what it set up.
    if (texture_ != nullptr && texture_ != kUntouched) texture_->Release();
    d3d9::testing::DeviceTest::TearDown();
  }

  HRESULT Load(const std::filesystem::path& path) {
    // The marker is written on every call, which forgets any earlier pointer. A test that loads
    // again after a success must release the first texture itself.
    texture_ = kUntouched;
    return D3DXCreateTextureFromFileA(device_, path.c_str(), &texture_);
  }

  // The texture is whole: a power-of-two size, the full chain, each level half the last.
  void ExpectFullChain() {
    // The ASSERT_ lines here leave only this helper, not the test that called it. Sizes are
    // checked at the two ends of the chain; those in between are compared in
    // ExpectLevelsOfTheWholeImageWay.
    D3DSURFACE_DESC top{};
    ASSERT_EQ(texture_->GetLevelDesc(0, &top), D3D_OK);
    EXPECT_TRUE(IsPowerOfTwo(top.Width) && IsPowerOfTwo(top.Height)) << top.Width << "x" << top.Height;
    // The chain runs until the larger side reaches 1: 512 x 256 gives widths 512, 256 and so on
    // down to 1, which is ten levels. The height gets to 1 one level earlier and stays there.
    ASSERT_EQ(texture_->GetLevelCount(), FullChainLevelCount(top.Width, top.Height));
    D3DSURFACE_DESC last{};
    ASSERT_EQ(texture_->GetLevelDesc(texture_->GetLevelCount() - 1, &last), D3D_OK);
    EXPECT_EQ(last.Width, 1u);
    EXPECT_EQ(last.Height, 1u);
    EXPECT_EQ(top.Pool, D3DPOOL_MANAGED);
  }

  IDirect3DTexture9* texture_ = nullptr;
};

TEST_F(TextureLoaderTest, A300By200ImageBecomesA512By256TextureWithTenLevels) {
  std::vector<std::uint8_t> ppm;
  const std::string header = "P6\n300 200\n255\n";
  ppm.assign(header.begin(), header.end());
  // With a single colour, resampling from 300 x 200 to 512 x 256 has nothing to blend, so every
  // texel can be checked for exact equality.
  for (int i = 0; i < 300 * 200; ++i) ppm.insert(ppm.end(), {200, 100, 50});
  const TempFile file("flat.ppm", ppm);
  ASSERT_EQ(Load(file.path()), D3D_OK);
  ExpectFullChain();
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture_->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 256u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(texture_->GetLevelCount(), 10u);
  const DecodedImage top = ReadTopLevel(texture_);
  // The file stores red, green, blue as 200, 100, 50, and the level is read back blue first, so
  // the order is reversed here. The fourth byte is not compared.
  for (std::size_t i = 0; i < top.bgra.size(); i += 4) {
    ASSERT_EQ(top.bgra[i + 0], 50);
    ASSERT_EQ(top.bgra[i + 1], 100);
    ASSERT_EQ(top.bgra[i + 2], 200);
  }
}

// One refused load. The name serves both as the temporary file's name and as the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct FailureCase {
  std::string name;
  std::vector<std::uint8_t> contents;  // the file, when there is one
  // When false, the test loads absent.png beside the temporary file instead. This is what
  // separates "missing" from "empty", whose contents are both empty but whose expected codes
  // differ.
  bool exists;
  HRESULT expected;
  std::string reason;  // what FormatMessageA gives for the last error
};

// Reads the calling thread's last error at the moment of the call, so it has to come right after
// the load it asks about. Inserts are ignored because no arguments are passed to fill them. If
// there is no text for the code, the length is 0 and the result is an empty string.
std::string LastErrorWords() {
  char words[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, GetLastError(), 0, words, sizeof(words), nullptr);
  return std::string(words, length);
}

class TextureLoaderFailureTest : public TextureLoaderTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextureLoaderFailureTest, FailsWithTheKitsCodeAndLeavesTheVariableAlone) {
  const FailureCase& c = GetParam();
  const TempFile file(c.name, c.contents);
  const std::filesystem::path path = c.exists ? file.path() : file.path().parent_path() / "absent.png";
  // Counted after the device exists and just before the load, so that any difference afterwards
  // comes from the load.
  const int objectsBefore = platform_testing::LiveDirect3DObjects();
  EXPECT_EQ(Load(path), c.expected);
  EXPECT_EQ(LastErrorWords(), c.reason);
  EXPECT_EQ(texture_, kUntouched);
  EXPECT_EQ(platform_testing::LiveDirect3DObjects(), objectsBefore);  // no texture left behind
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// FailureCase. Without it a failing case would be printed as a dump of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Both the code and the words are pinned for each case, because several causes share
// D3DXERR_INVALIDDATA and only the last-error text tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureLoaderFailureTest,
    ::testing::Values(FailureCase{"missing", {}, false, D3DXERR_INVALIDDATA,
                                  "No such file or directory"},
                      FailureCase{"empty", {}, true, D3DERR_INVALIDCALL, "the file is empty"},
                      FailureCase{"garbage", Bytes("this is no picture at all, only text\n"), true,
                                  D3DXERR_INVALIDDATA, "not an image of a known kind"},
                      FailureCase{"png_signature_only", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, true,
                                  D3DXERR_INVALIDDATA, "PNG: the file ends before its pixels do"},
                      FailureCase{"bmp_of_an_unknown_version",
                                  {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x29, 0, 0, 0},
                                  true, D3DXERR_INVALIDDATA, "BMP: the header is malformed"},
                      FailureCase{"jpeg_without_a_picture", {0xFF, 0xD8, 0xFF, 0xD9}, true,
                                  D3DXERR_INVALIDDATA, "JPEG: the header is malformed"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TextureLoaderTest, ADirectoryOrAFifoIsUnreadable) {
  const TempFile file("fifo");
  // The directory that holds the temporary file serves as the unreadable directory.
  EXPECT_EQ(Load(file.path().parent_path()), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture_, kUntouched);
  // mkfifo fails on a path that exists, so this relies on a TempFile given only a name not
  // creating the file. A plain blocking open of a FIFO for reading waits for a writer, so a loader
  // that did that would hang the test here.
  ASSERT_EQ(mkfifo(file.path().c_str(), 0600), 0);
  EXPECT_EQ(Load(file.path()), D3DXERR_INVALIDDATA);  // returns at once: nobody writes to it
  EXPECT_EQ(LastErrorWords(), "not a regular file");
  EXPECT_EQ(texture_, kUntouched);
}

// An editor saving the file anew while it is loaded: the file is cut short and written
// again over and over. Each load gives a picture or a refusal, never a signal; the JPEG
// is long enough to be read in many windows.
TEST_F(TextureLoaderTest, AFileThatShrinksWhileItIsReadGivesAPictureOrARefusal) {
  const TempFile jpeg("noise.jpg");
  ASSERT_TRUE(WriteNoise(jpeg.path(), "RGB", 600, 600, "quality=95"));
  for (const auto& source : {SharedTestdata("pngsuite/basn2c16.png"), jpeg.path()}) {
    SCOPED_TRACE(source);
    // Read once up front: the editor thread writes prefixes of this copy, so the source file
    // itself is never touched.
    const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(source);
    const TempFile file("changing" + source.extension().string(), bytes);
    // Atomic because this thread sets it while the editor thread polls it.
    std::atomic<bool> done = false;
    std::thread editor([&] {
      // Steps through many lengths, wrapping at the size: for 20000 bytes the cuts are 0, 9973,
      // 19946, 9919 and so on. The cut stays below the size, so each rewrite lacks at least one
      // byte, and opening with trunc empties the file before each write.
      for (std::size_t cut = 0; !done; cut = (cut + 9973) % bytes.size()) {
        std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(cut));
      }
    });
    for (int i = 0; i < 300; ++i) {
      const HRESULT result = Load(file.path());
      if (result == D3D_OK) {
        // Released here because the next Load overwrites the pointer.
        texture_->Release();
      } else {
        // D3DERR_INVALIDCALL is what an empty file gives, and D3DXERR_INVALIDDATA covers a picture
        // that is cut short. EXPECT_ and not ASSERT_, since returning from here would destroy a
        // thread not yet joined and end the program.
        EXPECT_TRUE(result == D3DXERR_INVALIDDATA || result == D3DERR_INVALIDCALL) << result;
      }
      // Clears the released pointer or the marker, so that TearDown does not release a texture
      // twice.
      texture_ = nullptr;
    }
    done = true;
    // The editor uses file, bytes and done by reference, so it must have ended before they go out
    // of scope.
    editor.join();
  }
}

TEST_F(TextureLoaderTest, NullArgumentsAreAnInvalidCall) {
  const auto path = SharedTestdata("pngsuite/basn2c08.png");
  IDirect3DTexture9* texture = kUntouched;
  // Each argument is null in turn while the other two are valid, so each check is reached on its
  // own. The variable is compared once, after all three calls.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, path.c_str(), &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, nullptr, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, kUntouched);
}

struct KindCase {
  std::string file;
  D3DFORMAT format;
};

class TextureFormatTest : public TextureLoaderTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TextureFormatTest, TakesTheFormatFromTheImagesKind) {
  ASSERT_EQ(Load(SharedTestdata(GetParam().file)), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture_->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Format, GetParam().format);
}

// Grey images are expected as L8, colour without transparency as X8R8G8B8, and images with an
// alpha channel or a transparent colour as A8R8G8B8. A CMYK JPEG and a PNG with 16 bits per
// channel also end up as X8R8G8B8, and both 16-bit BMPs as X1R5G5B5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TextureFormatTest,
    ::testing::Values(KindCase{"jpeg/wuffs/peacock.grayscale.jpeg", D3DFMT_L8},
                      KindCase{"jpeg/wuffs/peacock.default.jpeg", D3DFMT_X8R8G8B8},
                      KindCase{"jpeg/pillow/pil_sample_cmyk.jpg", D3DFMT_X8R8G8B8},
                      KindCase{"pngsuite/tbrn2c08.png", D3DFMT_A8R8G8B8},
                      KindCase{"pngsuite/tbbn0g04.png", D3DFMT_A8R8G8B8},
                      KindCase{"pngsuite/basn0g08.png", D3DFMT_L8},
                      KindCase{"pngsuite/basn2c16.png", D3DFMT_X8R8G8B8},
                      KindCase{"pngsuite/basn6a08.png", D3DFMT_A8R8G8B8},
                      KindCase{"bmpsuite/g/rgb16.bmp", D3DFMT_X1R5G5B5},
                      KindCase{"bmpsuite/g/rgb16-565.bmp", D3DFMT_X1R5G5B5},
                      KindCase{"bmpsuite/g/pal8gs.bmp", D3DFMT_L8}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in parameter names, so
      // "bmpsuite/g/rgb16-565.bmp" becomes "bmpsuite_g_rgb16_565_bmp". Names must still differ
      // after the replacement.
      std::string name = info.param.file;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Lists a folder's files, with the folder in front, for ValuesIn. It runs while tests are being
// registered, before any SetUp, so the folder must exist by then: the directory iterator throws if
// it cannot open it.
std::vector<std::string> SuiteFiles(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> names;
  const auto root = SharedTestdata(folder);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto extension = entry.path().extension().string();
    // The extension must match exactly, case included. The two files left out have their own test,
    // AnEmptyJpegFileAndAnOversizedOneFail; empty.jpg for one fails with another code than the
    // suites expect of a corrupt file.
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() &&
        entry.path().filename() != "max_size.jpg" && entry.path().filename() != "empty.jpg") {
      names.push_back(folder + "/" + std::filesystem::relative(entry.path(), root).string());
    }
  }
  // Directory iteration has no fixed order; sorting gives the tests the same order on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have for non-ASCII bytes.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Every file of the suites loads when its reference decoder reads it and fails with
// D3DXERR_INVALIDDATA when it is corrupt; where the image already has a power-of-two
// size the top level is the reference decode (JPEG within 2, PNG within 1 per channel).
class SuiteLoadTest : public TextureLoaderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SuiteLoadTest, LoadsLikeTheReferenceDecoderOrFailsCleanly) {
  const auto path = SharedTestdata(GetParam());
  const bool isPng = path.extension() == ".png";
  // PngSuite marks its corrupt files with a leading x, so those get no reference without asking
  // Pillow. For a JPEG, djpeg decides: no pixels from it means the load must fail.
  const std::optional<testing::RgbaPixels> reference =
      isPng ? (path.filename().string()[0] == 'x' ? std::nullopt : testing::DecodeWithPillow(path))
             : testing::DecodeWithDjpeg(path);
  const HRESULT result = Load(path);
  if (!reference) {
    EXPECT_EQ(result, D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture_, kUntouched);
    return;
  }
  ASSERT_EQ(result, D3D_OK);
  ExpectFullChain();
  // When either side is not a power of two the top level has been resampled, so it cannot be
  // compared with the decode texel by texel. Such files are checked for success and a full chain
  // only.
  if (IsPowerOfTwo(reference->width) && IsPowerOfTwo(reference->height)) {
    EXPECT_LE(MaxChannelDifference(ReadTopLevel(texture_), *reference), isPng ? 1 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Png, SuiteLoadTest, ::testing::ValuesIn(SuiteFiles("pngsuite", {".png"})), TestName);
INSTANTIATE_TEST_SUITE_P(Jpeg, SuiteLoadTest, ::testing::ValuesIn(SuiteFiles("jpeg", {".jpg", ".jpeg"})),
                         TestName);

// A second Load without a release is fine here, because the first one fails and leaves only the
// marker behind.
TEST_F(TextureLoaderTest, AnEmptyJpegFileAndAnOversizedOneFail) {
  EXPECT_EQ(Load(SharedTestdata("jpeg/jpeg-decoder/crashtest/empty.jpg")), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture_, kUntouched);
  EXPECT_EQ(Load(SharedTestdata("jpeg/jpeg-decoder/crashtest/max_size.jpg")), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture_, kUntouched);
}

// The loader's levels, byte for byte, against the whole-image way: decode, resample,
// box-filter chain and conversion of every level, as BuildTextureLevels and ConvertLevel
// make them. Reading a level through LockRect makes the deferred lower levels.
void ExpectLevelsOfTheWholeImageWay(IDirect3DTexture9* texture, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(path);
  std::optional<DecodedImage> image = DecodeImageFile(bytes);
  ASSERT_TRUE(image.has_value());
  // The image is moved in, so only expected may be used from here on.
  const TextureLevels expected = BuildTextureLevels(std::move(*image), DeviceTextureLimits());
  ASSERT_EQ(texture->GetLevelCount(), expected.levels.size());
  const std::size_t texelBytes = LoaderBytesPerTexel(expected.format);
  for (std::size_t index = 0; index < expected.levels.size(); ++index) {
    const DecodedImage& level = expected.levels[index];
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(static_cast<UINT>(index), &desc), D3D_OK);
    ASSERT_EQ(desc.Format, expected.format);
    ASSERT_EQ(desc.Width, level.width);
    ASSERT_EQ(desc.Height, level.height);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(static_cast<UINT>(index), &locked, nullptr, 0), D3D_OK);
    const auto pitch = static_cast<std::size_t>(locked.Pitch);
    // Laid out with the locked level's own pitch, so that one row offset fits both buffers.
    std::vector<std::uint8_t> want(pitch * level.height);
    // The dither is asked for per level, since it can depend on the level's index as well as on
    // the format.
    ConvertLevel(level, expected.format, DitherFor(expected, index), want.data(), pitch);
    const auto* got = static_cast<const std::uint8_t*>(locked.pBits);
    for (std::uint32_t y = 0; y < level.height; ++y) {
      // Only width times texel size is compared in each row; bytes between the last texel and the
      // next row are left out. A 2-texel row of a 4-byte format compares 8 bytes.
      ASSERT_EQ(std::memcmp(got + y * pitch, &want[y * pitch], level.width * texelBytes), 0)
          << "level " << index << " row " << y;
    }
    ASSERT_EQ(texture->UnlockRect(static_cast<UINT>(index)), D3D_OK);
  }
}

class SuiteLevelsTest : public TextureLoaderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SuiteLevelsTest, EveryLevelIsWhatTheWholeImageWayMakes) {
  const auto path = SharedTestdata(GetParam());
  if (Load(path) != D3D_OK) {
    // The two ways must also agree on what to refuse: a file the loader rejects may not be one
    // that DecodeImageFile accepts.
    EXPECT_FALSE(DecodeImageFile(testing::ReadWholeFile(path)).has_value());
    return;
  }
  ExpectLevelsOfTheWholeImageWay(texture_, path);
}

INSTANTIATE_TEST_SUITE_P(Png, SuiteLevelsTest, ::testing::ValuesIn(SuiteFiles("pngsuite", {".png"})), TestName);
INSTANTIATE_TEST_SUITE_P(Jpeg, SuiteLevelsTest, ::testing::ValuesIn(SuiteFiles("jpeg", {".jpg", ".jpeg"})),
                         TestName);
// These add BMPs to the comparison. The 16-bit ones come out as X1R5G5B5, whose levels are built
// from the image kept whole; pal8gs.bmp is L8 in the Kinds list and so goes another way.
INSTANTIATE_TEST_SUITE_P(SixteenBit, SuiteLevelsTest,
                         ::testing::Values("bmpsuite/g/rgb16.bmp", "bmpsuite/g/rgb16-565.bmp",
                                           "bmpsuite/g/pal8gs.bmp", "bmpsuite/g/rgb32.bmp"),
                         TestName);

// Whose EXIF comes after more than a window of other segments, a JPEG is read whole,
// and still turned.
TEST_F(TextureLoaderTest, AJpegWhoseOrientationComesLateIsReadWholeAndTurned) {
  const std::vector<std::uint8_t> oriented =
      testing::ReadTestFile("exif-orientation/made-here/orientation_6.jpg");
  const TempFile file("late.jpg", testing::WithCommentsFirst(oriented, 2));
  ASSERT_EQ(Load(file.path()), D3D_OK);
  // The expected size and texels come from a whole-image decode of the same bytes, so a turn made
  // by only one of the two ways shows up as a mismatch.
  ExpectLevelsOfTheWholeImageWay(texture_, file.path());
}

// Noise pictures written by Pillow: odd sizes, enlarged, reduced and both at once, every
// kind of JPEG and PNG the fast way takes, and a PPM that goes through it whole; the
// "kept" ones onto levels large enough that the loader keeps the picture and works the
// top level out from it.
struct NoiseCase {
  // A name starting with "kept" also states that the loader is expected to defer the top level,
  // and NoiseLevelsTest checks that in both directions.
  const char* name;  // file name; the extension picks the format
  // One of L, RGB, RGBA or P; the script's table of bands has no other entry.
  const char* mode;  // Pillow's mode
  int width, height;
  const char* saveOptions;
};

std::ostream& operator<<(std::ostream& out, const NoiseCase& c) { return out << c.name; }

class NoiseLevelsTest : public TextureLoaderTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseLevelsTest, EveryLevelIsWhatTheWholeImageWayMakes) {
  const NoiseCase& c = GetParam();
  const TempFile file(c.name);
  ASSERT_TRUE(WriteNoise(file.path(), c.mode, c.width, c.height, c.saveOptions));
  ASSERT_EQ(Load(file.path()), D3D_OK);
  // Asked before the comparison below locks level 0, while the texture is still as the loader left
  // it.
  EXPECT_EQ(dynamic_cast<d3d9::Texture*>(texture_)->TopLevelDeferred(),
            std::string_view(c.name).starts_with("kept"));
  ExpectLevelsOfTheWholeImageWay(texture_, file.path());
}

// What decides "kept" is the texel count of the resampled top level against kMaxResampledTexels,
// 2097152. 1100 x 1030 grows to 2048 x 2048, or 4194304 texels, and is kept; 517 x 260 grows to
// 1024 x 512, or 524288, and is made at once. 512 x 256 needs no resampling at all.
INSTANTIATE_TEST_SUITE_P(
    Noise, NoiseLevelsTest,
    ::testing::Values(NoiseCase{"up.jpg", "RGB", 301, 199, "quality=90, subsampling=2"},
                      NoiseCase{"grey.jpg", "L", 77, 1025, "quality=75"},
                      NoiseCase{"mixed.jpg", "RGB", 1000, 3, "quality=95, subsampling=0"},
                      NoiseCase{"wide.png", "RGB", 2050, 5, ""},
                      NoiseCase{"alpha.png", "RGBA", 517, 260, ""},
                      NoiseCase{"grey.png", "L", 33, 33, ""},
                      NoiseCase{"keyed.png", "P", 129, 70, "transparency=7"},
                      NoiseCase{"interlaced.png", "RGB", 97, 61, "interlace=1"},
                      NoiseCase{"exact.png", "RGB", 512, 256, ""},
                      NoiseCase{"reduced.png", "RGB", 5000, 9, ""},
                      NoiseCase{"tall.png", "L", 3, 5000, ""},
                      NoiseCase{"single.png", "RGB", 1, 1, ""},
                      NoiseCase{"whole.ppm", "RGB", 300, 200, ""},
                      NoiseCase{"kept.jpg", "RGB", 1100, 1030, "quality=90, subsampling=2"},
                      NoiseCase{"kept-grey.jpg", "L", 1030, 1100, "quality=90"},
                      NoiseCase{"kept-alpha.png", "RGBA", 1025, 1500, ""},
                      NoiseCase{"kept.png", "RGB", 1100, 1030, ""},
                      NoiseCase{"kept-palette.png", "P", 1030, 1100, ""},
                      NoiseCase{"kept-interlaced.png", "RGB", 1100, 1030, "interlace=1"},
                      NoiseCase{"kept-reduced.jpg", "RGB", 5000, 1100, "quality=80"},
                      NoiseCase{"kept-whole.ppm", "RGB", 1100, 1030, ""}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Level 0 is overwritten before level 1 is first read, and level 1 must still be the one made from
// the picture in the file, not from the cleared texels.
TEST_F(TextureLoaderTest, LowerLevelsKeepWhatTheTopLevelHeldWhenTheyWereFirstRead) {
  const auto path = SharedTestdata("pngsuite/basn2c08.png");
  ASSERT_EQ(Load(path), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // The picture is 32 x 32, so 32 rows of Pitch bytes clear the whole top level.
  std::memset(locked.pBits, 0, static_cast<std::size_t>(locked.Pitch) * 32);
  ASSERT_EQ(texture_->UnlockRect(0), D3D_OK);
  const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(path);
  // Dereferenced without a check because the load of the same file has already succeeded.
  const TextureLevels expected = BuildTextureLevels(*DecodeImageFile(bytes), DeviceTextureLimits());
  ASSERT_EQ(texture_->LockRect(1, &locked, nullptr, 0), D3D_OK);
  // Level 1 is 16 rows high. The buffer starts zeroed and is compared over the full pitch below,
  // so any bytes past the last texel of a row would have to be zero in the texture too.
  std::vector<std::uint8_t> want(static_cast<std::size_t>(locked.Pitch) * 16);
  ConvertLevel(expected.levels[1], expected.format, Dither::kOrdered4x4, want.data(),
               static_cast<std::size_t>(locked.Pitch));
  EXPECT_EQ(std::memcmp(locked.pBits, want.data(), want.size()), 0);
  ASSERT_EQ(texture_->UnlockRect(1), D3D_OK);
}

}  // namespace
}  // namespace d3dx9
