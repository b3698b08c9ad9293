// kalvetta-icon-cardinals OUT PNG...: writes the pictures as the numbers of an
// X11 _NET_WM_ICON property, for the build to include in the program: for each
// picture its width, its height, then its pixels as non-premultiplied ARGB,
// row by row, comma-separated. Exit 0 on success, 1 with a message otherwise.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Icons are small; this also keeps the buffer size well inside 32 bits.
constexpr std::uint32_t kLargestSide = 1024;

std::optional<Picture> Read(const char* path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    error = image.message;
    return std::nullopt;
  }
  if (image.width > kLargestSide || image.height > kLargestSide) {
    png_image_free(&image);
    error = "larger than " + std::to_string(kLargestSide) + " pixels a side";
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Picture picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

void Write(const Picture& picture, std::ostream& out) {
  out << picture.width << ", " << picture.height << ",\n";
  char number[16];
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const std::uint8_t* p = &picture.rgba[i];
    std::snprintf(number, sizeof number, "0x%02x%02x%02x%02x,", p[3], p[0], p[1], p[2]);
    out << number << ((i / 4 + 1) % picture.width == 0 ? '\n' : ' ');
  }
}

// Writes all pictures to `path`, or says on stderr which one failed.
bool WriteAll(char** pictures, int count, const std::filesystem::path& path) {
  std::ofstream out(path);
  for (int i = 0; i < count; ++i) {
    std::string error;
    const auto picture = Read(pictures[i], error);
    if (!picture) {
      std::fprintf(stderr, "%s: %s\n", pictures[i], error.c_str());
      return false;
    }
    Write(*picture, out);
  }
  if (!out.flush()) {
    std::fprintf(stderr, "%s: could not be written\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

// The file appears whole under its name or not at all, so a failed run is redone.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT PNG...\n", argv[0]);
    return 1;
  }
  const std::filesystem::path target = argv[1];
  std::filesystem::path partial = target;
  partial += ".partial";
  std::error_code error;
  if (!WriteAll(argv + 2, argc - 2, partial)) {
    std::filesystem::remove(partial, error);
    return 1;
  }
  std::filesystem::rename(partial, target, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", target.c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}
