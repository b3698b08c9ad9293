// Files that claim a huge image but hold almost no data must be refused, for the named
// reason, before any allocation for the image. The replaced global operator new, mmap,
// through which large images are mapped, and malloc, through which the C libraries
// take memory, record the largest request.
#include "d3dx9/testing/bitmap_fixture.h"
#include "d3dx9/read_bmp.h"
#include "d3dx9/read_dds.h"
#include "d3dx9/read_dib.h"
#include "d3dx9/read_heif.h"
#include "d3dx9/read_jpeg.h"
#include "d3dx9/read_png.h"
#include "d3dx9/read_ppm.h"
#include "d3dx9/read_tga.h"
#include "d3dx9/read_tiff.h"
#include "d3dx9/testing/reader_testing.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<std::size_t> largestRequest{0};

void Record(std::size_t size) {
  std::size_t seen = largestRequest.load(std::memory_order_relaxed);
  while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
  }
}
}  // namespace

extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                      off_t offset) {
  Record(length);
  return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}

#ifndef __SANITIZE_ADDRESS__  // which keeps malloc for itself
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
  Record(size);
  return __libc_malloc(size);
}
#endif

void* operator new(std::size_t size) {
  Record(size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// The no-throw forms too, so that every allocation of the binary pairs with the frees below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace d3dx9 {
namespace {

using testing::BitmapLayout;

struct HugeClaim {
  const char* name;
  std::function<ReadResult(FileBytes)> read;
  std::vector<std::uint8_t> bytes;
  ReadError expected;
};

std::ostream& operator<<(std::ostream& out, const HugeClaim& c) { return out << c.name; }

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// 16384 x 16384 is exactly the largest image the readers take (2^28 pixels).
BitmapLayout Huge(std::uint16_t bits, std::uint32_t compression, std::vector<std::uint8_t> data) {
  BitmapLayout layout;
  layout.width = layout.height = 16384;
  layout.bitCount = bits;
  layout.compression = compression;
  if (bits <= 8) {
    layout.palette = {{1, 2, 3, 0}};
    layout.coloursUsed = 1;
  }
  layout.pixels = std::move(data);
  return layout;
}

std::vector<std::uint8_t> HugeTga(std::uint8_t type) {
  std::vector<std::uint8_t> tga = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0x40, 0, 0x40, 24, 0};  // 16384 x 16384
  tga.insert(tga.end(), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3});
  return tga;
}

std::vector<std::uint8_t> HugeDxt1() {
  std::vector<std::uint8_t> dds = {'D', 'D', 'S', ' '};
  const auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dds.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(124);
  put(0x1007);
  put(16384);
  put(16384);
  for (int i = 0; i < 15; ++i) put(0);
  put(32);
  put(0x4);
  put('D' | 'X' << 8 | 'T' << 16 | '1' << 24);
  for (int i = 0; i < 5; ++i) put(0);
  put(0x1000);
  for (int i = 0; i < 4; ++i) put(0);
  dds.resize(dds.size() + 64, 0);
  return dds;
}

// An interlaced RGB PNG of 16384 x 16384 whose data is one empty zlib stream.
std::vector<std::uint8_t> HugeInterlacedPng() {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, std::vector<std::uint8_t> data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(length >> shift));
    data.insert(data.begin(), type, type + 4);
    const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    png.insert(png.end(), data.begin(), data.end());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
  };
  chunk("IHDR", {0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 2, 0, 0, 1});
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return png;
}

// A 1 x 1 PNG whose text chunk after the header claims 1.2 GB, and the file ends.
std::vector<std::uint8_t> PngWithHugeText() {
  std::vector<std::uint8_t> png = HugeInterlacedPng();
  png.resize(33);  // the signature and IHDR
  png.insert(png.end(), {0x48, 0, 0, 0x48, 'i', 'T', 'X', 't', 'a', 0, 0, 0, 0, 0, 'b'});
  return png;
}

// A progressive JPEG of the suite with the frame's size rewritten to 16384 x 16384.
std::vector<std::uint8_t> HugeProgressiveJpeg() {
  std::vector<std::uint8_t> jpeg = testing::ReadTestFile("jpeg/wuffs/peacock.progressive.jpeg");
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = jpeg[i + 7] = 0x40;
      jpeg[i + 6] = jpeg[i + 8] = 0x00;
      break;
    }
  }
  return jpeg;
}

// A little-endian TIFF of one uncompressed grey strip, 2048 x 2048, whose pixels claim
// 3101 samples each (13 GB of strip for 8 bytes of data).
std::vector<std::uint8_t> ManySampleTiff() {
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) tiff.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  // Tag, type (3 short, 4 long), value; the strip follows the directory.
  const std::vector<std::array<std::uint32_t, 3>> entries = {
      {256, 4, 2048}, {257, 4, 2048}, {258, 3, 8},    {259, 3, 1},   {262, 3, 1},
      {273, 4, 0},    {277, 3, 3101}, {278, 4, 2048}, {279, 4, 8}};
  const auto stripOffset = static_cast<std::uint32_t>(8 + 2 + entries.size() * 12 + 4);
  put(static_cast<std::uint32_t>(entries.size()), 2);
  for (const auto& [tag, type, value] : entries) {
    put(tag, 2);
    put(type, 2);
    put(1, 4);
    put(tag == 273 ? stripOffset : value, 4);
  }
  put(0, 4);
  tiff.resize(tiff.size() + 8, 0x80);
  return tiff;
}

// A fuzzed HEIF file of a 100 x 60 picture whose second stream's parameters claim
// 61544 x 7168 (441 MB a plane).
std::vector<std::uint8_t> HeifWithHugeStream() {
  const std::string hex =
      "000000186674797068656963000000006d69663168656963000002fe6d657461000100000000002168646c72"
      "000000000000000070696374000000000000000000000000000000000e7069746d0000000000020000001869"
      "64617400000000f0681c00706200000064003c00000060696c6f630100000044400004000100000000000003"
      "1e0001000000000000001000020001000000000000000100000000000000080003000000000000083b000100"
      "00000f0000009300040001000000000000000100000008000000080000006269696e66000000000004000000"
      "15696e66650200000100010000687663310000000015696e6665020000000002000067726964000000001569"
      "6e660f0000000000000000687663310000000015696e666502000000000400006772696400000001b3697072"
      "70000001866970636f00000077687663430103700000000000000000001ef000fcfdf8f800000f0320000100"
      "1840010c01ffff03700000030090000003000003001eba0240210001002b4201010370000003009000000300"
      "0003004d656d546f74616c4d656d46726565656500030080000003008422000100064401c173c18900000014"
      "69737065000000000000006400000040000000146973706500000000000000640000003c0000001070697869"
      "000000000308080800000072687663430104080000000000000000001ef000fcfcf8f800000f032000010017"
      "40010c01ffff0408000003009ff800000300001eba024021000100274201010408000003009ff80000030000"
      "1ec0d2041cbe5bab929ae6c0800000030080000003008422000100064401c173c18900000014697370650000"
      "00000000006400000040000000146973706500000000000000640000003c0000000e70697869000000000108"
      "00000027617578430000000075726e3a6d7065673a686576633a323031353a61757869643a31000000002569"
      "706d610000000000000004000102810200020203840003028506000403078889000000366972656600000000"
      "0000000e64696d670002000100010000000e64696d670004567fa6f6ef65cf571d53bde11850f24c02023175"
      "bed00202e730987e9065cf571d53bde11850f24c0202";
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

class HugeClaimTest : public ::testing::TestWithParam<HugeClaim> {};

TEST_P(HugeClaimTest, IsRefusedBeforeAllocatingTheImage) {
  largestRequest = 0;
  const ReadResult result = GetParam().read(GetParam().bytes);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().expected) << ReadErrorText(result.error());
  EXPECT_LT(largestRequest.load(), std::size_t{1} << 20);
}

// The probe itself: an RLE bitmap that ends at once is a whole (unset) image and is allocated.
TEST(AllocationProbe, SeesTheAllocationOfAnAcceptedImage) {
  BitmapLayout layout = Huge(8, 1, {0, 1});
  layout.width = layout.height = 1024;
  largestRequest = 0;
  ASSERT_TRUE(ReadBmp(testing::BmpFile(layout)).has_value());
  EXPECT_GE(largestRequest.load(), std::size_t{1024} * 1024 * 4);
}

// The RLE cases end their data at once with an end of bitmap: a sound stream whose
// image is all unset, so only the budget stops them.
INSTANTIATE_TEST_SUITE_P(Readers, HugeClaimTest, ::testing::Values(
    HugeClaim{"Bmp24Bit", ReadBmp, testing::BmpFile(Huge(24, 0, {1, 2, 3, 4})), ReadError::kTruncated},
    HugeClaim{"BmpRle8WithoutEnd", ReadBmp, testing::BmpFile(Huge(8, 1, {255, 0, 255, 0, 0, 0})),
              ReadError::kCorrupt},
    HugeClaim{"BmpRle8EndsAtOnce", ReadBmp, testing::BmpFile(Huge(8, 1, {0, 1})),
              ReadError::kOverBudget},
    HugeClaim{"BmpRle4EndsAtOnce", ReadBmp, testing::BmpFile(Huge(4, 2, {0, 1})),
              ReadError::kOverBudget},
    HugeClaim{"DibRle8EndsAtOnce", ReadDib, testing::InfoAndPixels(Huge(8, 1, {0, 1})),
              ReadError::kOverBudget},
    HugeClaim{"Dib8Bit", ReadDib, testing::InfoAndPixels(Huge(8, 0, {0, 0, 0, 0})),
              ReadError::kNotThisFormat},
    HugeClaim{"TgaRaw", ReadTga, HugeTga(2), ReadError::kTruncated},
    HugeClaim{"TgaRle", ReadTga, HugeTga(10), ReadError::kTruncated},
    HugeClaim{"PpmBinary", ReadPpm, Bytes("P6 16384 16384 255\n\x01\x02\x03\x04"), ReadError::kTruncated},
    HugeClaim{"PpmAscii", ReadPpm, Bytes("P3 16384 16384 255\n1 2 3 4 5 6"), ReadError::kTruncated},
    HugeClaim{"DdsDxt1", ReadDds, HugeDxt1(), ReadError::kTruncated},
    HugeClaim{"PngInterlaced", ReadPng, HugeInterlacedPng(), ReadError::kOverBudget},
    HugeClaim{"PngTextChunkLongerThanTheFile", ReadPng, PngWithHugeText(), ReadError::kTruncated},
    HugeClaim{"JpegProgressive", ReadJpeg, HugeProgressiveJpeg(), ReadError::kOverBudget},
    HugeClaim{"TiffThousandsOfSamples", ReadTiff, ManySampleTiff(), ReadError::kOverBudget},
    HugeClaim{"HeifStreamLargerThanItsPicture", ReadHeif, HeifWithHugeStream(),
              ReadError::kOverBudget}));

}  // namespace
}  // namespace d3dx9
