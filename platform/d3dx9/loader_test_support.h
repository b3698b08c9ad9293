// Helpers for the loader's tests: the shared test suites, temporary files and the
// reference decoders (djpeg, Pillow) run as separate processes.
#pragma once

#include "d3dx9/decoded_image.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// R, G, B, A bytes per pixel, top row first.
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
  TempFile script_file("reference.py", std::vector<std::uint8_t>(script.begin(), script.end()));
  const std::string command = "/usr/bin/python3 " + Quoted(script_file.path()) + " " +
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

}  // namespace d3dx9::testing
