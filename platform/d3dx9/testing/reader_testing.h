// Helpers for the image readers' and the loader's tests: the shared test suites,
// temporary files, the reference decoders (djpeg, Pillow) run as separate processes, and
// comparisons of a decoded image with a reference.
#pragma once

#include "d3dx9/decoded_image.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace d3dx9::testing {


inline std::filesystem::path SharedTestdata(const std::string& relative) {
  return std::filesystem::path(KALVETTA_SHARED_TESTDATA) / relative;
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& name) {
    std::string folder = (std::filesystem::temp_directory_path() / "kalvetta-load-XXXXXX").string();
    folder_ = mkdtemp(folder.data()) ? folder : std::string();
    path_ = std::filesystem::path(folder_) / name;
  }
  TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) : TempFile(name) {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::string folder_;
  std::filesystem::path path_;
};

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// R, G, B, A bytes per pixel, top row first: what a reference decoder gives.
struct RgbaPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool grey = false;  // the reference decoder gave one channel
};

// A binary PGM (P5) or PPM (P6) with maxval 255, as djpeg writes them.
inline std::optional<RgbaPixels> ParsePnm(const std::vector<std::uint8_t>& bytes) {
  std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
  char kind = 0;
  unsigned width = 0, height = 0, maxval = 0;
  int consumed = 0;
  if (std::sscanf(header.c_str(), "P%c %u %u %u%n", &kind, &width, &height, &maxval, &consumed) != 4 ||
      maxval != 255 || (kind != '5' && kind != '6')) {
    return std::nullopt;
  }
  const std::size_t channels = kind == '6' ? 3 : 1;
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  if (bytes.size() < start + std::size_t{width} * height * channels) return std::nullopt;
  RgbaPixels image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255),
                   channels == 1};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    for (std::size_t c = 0; c < 3; ++c) image.rgba[i * 4 + c] = bytes[start + i * channels + c % channels];
  }
  return image;
}

// djpeg's decode with libjpeg's default settings, or nullopt when djpeg fails with an error.
inline std::optional<RgbaPixels> DecodeWithDjpeg(const std::filesystem::path& jpeg,
                                                 const std::string& flags = "-dct int") {
  TempFile out("reference.pnm");
  const std::string command = "djpeg " + flags + " -pnm -outfile " + Quoted(out.path()) + " " +
                              Quoted(jpeg) + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // djpeg exits 2 when it only warned (corrupt or truncated data) and still wrote the image.
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2)) {
    return std::nullopt;
  }
  return ParsePnm(ReadWholeFile(out.path()));
}

// Pillow's decode of a PNG as RGBA: 16-bit grey by its high byte, tRNS applied (its grey
// key scaled to 8 bits for depths below 8, which Pillow itself leaves unscaled).
inline std::optional<RgbaPixels> DecodeWithPillow(const std::filesystem::path& image) {
  TempFile out("reference.rgba");
  const std::string script =
      "import sys, numpy as np\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]); im.load()\n"
      "t = im.info.get('transparency')\n"
      "depth = open(sys.argv[1], 'rb').read()[24]\n"
      "if im.mode == 'L' and isinstance(t, int) and depth < 8:\n"
      "    t = t * 255 // ((1 << depth) - 1); im.info['transparency'] = t\n"
      "if im.mode.startswith('I'):\n"
      "    a = np.array(im, dtype=np.uint32); g = (a >> 8).astype(np.uint8)\n"
      "    al = np.where(a == t, 0, 255).astype(np.uint8) if t is not None else np.full(g.shape, 255, np.uint8)\n"
      "    px = np.dstack([g, g, g, al])\n"
      "else:\n"
      "    px = np.array(im.convert('RGBA'))\n"
      "open(sys.argv[2], 'wb').write(b'%d %d\\n' % (im.width, im.height) + px.tobytes())\n";
  TempFile scriptFile("reference.py", std::vector<std::uint8_t>(script.begin(), script.end()));
  const std::string command = "/usr/bin/python3 " + Quoted(scriptFile.path()) + " " +
                              Quoted(image) + " " + Quoted(out.path()) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(out.path());
  unsigned width = 0, height = 0;
  int consumed = 0;
  const std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32));
  if (std::sscanf(header.c_str(), "%u %u%n", &width, &height, &consumed) != 2) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  if (bytes.size() != start + std::size_t{width} * height * 4) return std::nullopt;
  return RgbaPixels{width, height, std::vector<std::uint8_t>(bytes.begin() + start, bytes.end())};
}

// The largest difference of any channel between a BGRA image and an RGBA reference of
// the same size; 256 when the sizes differ.
inline int MaxChannelDifference(const DecodedImage& image, const RgbaPixels& reference) {
  if (image.width != reference.width || image.height != reference.height) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    const int pairs[4][2] = {{image.bgra[i * 4 + 2], reference.rgba[i * 4 + 0]},
                             {image.bgra[i * 4 + 1], reference.rgba[i * 4 + 1]},
                             {image.bgra[i * 4 + 0], reference.rgba[i * 4 + 2]},
                             {image.bgra[i * 4 + 3], reference.rgba[i * 4 + 3]}};
    for (const auto& pair : pairs) worst = std::max(worst, std::abs(pair[0] - pair[1]));
  }
  return worst;
}

// The shared test file `relative`, or an empty vector when it cannot be read.
inline std::vector<std::uint8_t> ReadTestFile(const std::string& relative) {
  return ReadWholeFile(SharedTestdata(relative));
}

// `jpeg` with `count` comment segments of the greatest length put first, after its SOI,
// so that its own segments come only after more than a window of the file.
inline std::vector<std::uint8_t> WithCommentsFirst(const std::vector<std::uint8_t>& jpeg, int count) {
  std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.begin() + 2);
  for (int i = 0; i < count; ++i) {
    bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, 0xFF});
    bytes.insert(bytes.end(), 0xFFFF - 2, 'x');
  }
  bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
  return bytes;
}

// The pixels a Python decoding script of this folder writes for `image`: width and
// height as two little-endian words, then R, G, B, A bytes; width 0 when it fails.
inline RgbaPixels RunReferenceScript(const char* scriptName, const std::filesystem::path& image) {
  const auto script = std::filesystem::path(__FILE__).parent_path() / scriptName;
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + image.string() + "'";
  RgbaPixels pixels;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return pixels;
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    out.insert(out.end(), buffer, buffer + n);
  }
  if (out.size() < 8) return pixels;
  const auto word = [&](int at) {
    return std::uint32_t{out[at]} | std::uint32_t{out[at + 1]} << 8 |
           std::uint32_t{out[at + 2]} << 16 | std::uint32_t{out[at + 3]} << 24;
  };
  if (out.size() != 8 + std::uint64_t{word(0)} * word(4) * 4) return pixels;
  pixels.width = word(0);
  pixels.height = word(4);
  pixels.rgba.assign(out.begin() + 8, out.end());
  return pixels;
}

// Pillow's decode of the shared test file `relative`; width 0 when Pillow fails.
inline RgbaPixels ReferenceDecode(const std::string& relative) {
  return RunReferenceScript("reference_decode.py", SharedTestdata(relative));
}

// Matches when the sizes agree and every channel is within `tolerance`. Alpha is compared
// only when `compareAlpha`; colour is not compared where both sides are fully transparent.
inline ::testing::AssertionResult Matches(const DecodedImage& image, const RgbaPixels& expected,
                                          bool compareAlpha, int tolerance = 1) {
  if (image.width != expected.width || image.height != expected.height) {
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height
                                         << ", expected " << expected.width << "x"
                                         << expected.height;
  }
  if (image.bgra.size() != expected.rgba.size()) {
    return ::testing::AssertionFailure() << "pixel buffer of " << image.bgra.size() << " bytes";
  }
  static constexpr int kBgraToRgba[4] = {2, 1, 0, 3};
  for (std::size_t i = 0; i < image.bgra.size(); ++i) {
    const int channel = static_cast<int>(i % 4);
    const std::size_t pixelStart = i - channel;
    if (channel == 3 && !compareAlpha) continue;
    if (compareAlpha && image.bgra[pixelStart + 3] == 0 && expected.rgba[pixelStart + 3] == 0) {
      continue;
    }
    const int want = expected.rgba[pixelStart + kBgraToRgba[channel]];
    if (std::abs(image.bgra[i] - want) > tolerance) {
      const std::size_t pixel = i / 4;
      return ::testing::AssertionFailure()
             << "pixel (" << pixel % image.width << ", " << pixel / image.width << ") channel "
             << "BGRA"[channel] << " is " << int{image.bgra[i]} << ", expected " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

// True when every alpha is 255: what any format but A8R8G8B8 must deliver.
inline bool IsOpaque(const DecodedImage& image) {
  for (std::size_t i = 3; i < image.bgra.size(); i += 4) {
    if (image.bgra[i] != 255) return false;
  }
  return true;
}

}  // namespace d3dx9::testing
