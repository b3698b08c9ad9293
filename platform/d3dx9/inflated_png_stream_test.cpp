#include "d3dx9/inflated_png_stream.h"

#include "d3dx9/image_file.h"
#include "d3dx9/read_png.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace d3dx9 {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk with its length and CRC.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes chunk;
  Append32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  Append32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4))));
  return chunk;
}

struct Image {
  std::uint32_t width, height;
  std::uint8_t depth, colourType, interlace;
  std::uint32_t bytesPerPixel;  // for the rows made here; interlaced images use their own sizes
};

Bytes Ihdr(const Image& image) {
  Bytes data;
  Append32(data, image.width);
  Append32(data, image.height);
  data.insert(data.end(), {image.depth, image.colourType, 0, 0, image.interlace});
  return data;
}

// `rows` rows of noise, the filter bytes cycling through all five filters so that
// libpng unfilters each kind, with a smooth part so that deflate finds matches.
Bytes Scanlines(std::uint32_t rows, std::size_t rowBytes, unsigned seed) {
  std::mt19937 random(seed);
  Bytes raw;
  for (std::uint32_t y = 0; y < rows; ++y) {
    raw.push_back(static_cast<std::uint8_t>(y % 5));
    for (std::size_t x = 0; x < rowBytes; ++x) {
      raw.push_back(x % 7 < 3 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x + y));
    }
  }
  return raw;
}

Bytes Deflate(const Bytes& raw, int windowBits = 15) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, raw.size()));
  stream.next_in = const_cast<Bytef*>(raw.data());
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A PNG of `image` whose deflate stream is cut into IDAT chunks of `idatBytes`, with
// `before` after IHDR and `after` before IEND.
Bytes Png(const Image& image, const Bytes& stream, std::size_t idatBytes, const Bytes& before = {},
          const Bytes& after = {}) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Bytes ihdr = Chunk("IHDR", Ihdr(image));
  file.insert(file.end(), ihdr.begin(), ihdr.end());
  file.insert(file.end(), before.begin(), before.end());
  for (std::size_t at = 0; at < stream.size(); at += idatBytes) {
    const Bytes idat = Chunk("IDAT", Bytes(stream.begin() + at,
                                           stream.begin() + std::min(stream.size(), at + idatBytes)));
    file.insert(file.end(), idat.begin(), idat.end());
  }
  file.insert(file.end(), after.begin(), after.end());
  const Bytes iend = Chunk("IEND", {});
  file.insert(file.end(), iend.begin(), iend.end());
  return file;
}

constexpr Image kRgb{1000, 600, 8, 2, 0, 3};   // 1.8 MB inflated: the slots go round
constexpr Image kRgba{300, 200, 8, 6, 0, 4};
constexpr Image kRgb16{150, 100, 16, 2, 0, 6};

Bytes Stream(const Image& image, unsigned seed = 1) {
  return Deflate(Scanlines(image.height, std::size_t{image.width} * image.bytesPerPixel, seed));
}

struct Decode {
  ReadOutcome outcome;
  DecodedImage image;
};

Decode DecodeWith(ByteSource& bytes, PngInflation inflation) {
  ImageSink sink;
  const ReadOutcome outcome = ReadPngRowsWith(bytes, sink, inflation);
  return {outcome, std::move(sink.image())};
}

// Windows that split chunks' headers, data and CRCs at ever other places.
constexpr std::size_t kOddWindowBytes = 997;

// Every way comes to what libpng alone makes of the file in memory: the same outcome
// and reason, and for a decoded image the same pixels. The ways: inflated ahead, from
// memory and from the file read through odd windows, and libpng alone on the file so
// read. Returns what they came to.
ReadOutcome::Kind ExpectSameBothWays(const Bytes& file, const std::string& what) {
  ByteSource memory(file);
  const Decode byLibpng = DecodeWith(memory, PngInflation::kByLibpng);
  const testing::TempFile saved("stream.png", file);
  const ImageFile opened(saved.path().c_str());
  for (const auto& [inflation, fromFile] : {std::pair{PngInflation::kAhead, false},
                                            {PngInflation::kByLibpng, true},
                                            {PngInflation::kAhead, true}}) {
    const std::string way = what + (inflation == PngInflation::kAhead ? ", ahead" : ", by libpng") +
                            (fromFile ? ", from the file" : "");
    ByteSource windows(opened, kOddWindowBytes);
    const Decode other = DecodeWith(fromFile ? windows : memory, inflation);
    EXPECT_EQ(other.outcome.kind, byLibpng.outcome.kind) << way;
    if (byLibpng.outcome.kind == ReadOutcome::Kind::kRefused) {
      EXPECT_EQ(other.outcome.error, byLibpng.outcome.error) << way;
    }
    if (byLibpng.outcome.kind == ReadOutcome::Kind::kDecoded &&
        other.outcome.kind == ReadOutcome::Kind::kDecoded) {
      EXPECT_EQ(other.image.width, byLibpng.image.width) << way;
      EXPECT_EQ(other.image.height, byLibpng.image.height) << way;
      EXPECT_EQ(other.image.format, byLibpng.image.format) << way;
      EXPECT_TRUE(other.image.bgra == byLibpng.image.bgra) << way;
    }
  }
  return byLibpng.outcome.kind;
}

// Every PNG of the shared suites, well formed or not.
TEST(InflatedPngStreamTest, DecodesEverySuitePngAsLibpngDoes) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(testing::SharedTestdata(""))) {
    if (entry.path().extension() != ".png") continue;
    ExpectSameBothWays(testing::ReadWholeFile(entry.path()), entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 100);
}

// Files made here, each with the way it is made and whether libpng decodes it.
struct MadeCase {
  const char* name;
  std::function<Bytes()> make;
  ReadOutcome::Kind expected;
};

Bytes WithByteChanged(Bytes file, std::size_t at, std::uint8_t value) {
  file[at] = value;
  return file;
}

// `file` with the CRC of its chunk of `type` (the one after `skip` others) wrong.
Bytes WithCrcBroken(Bytes file, const char* type, int skip = 0) {
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = std::size_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], type, 4) == 0 && skip-- == 0) {
      file[at + 8 + length] ^= 1;
      return file;
    }
    at += 12 + length;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return file;
}

// The stream's byte `at` changed and its chunks made anew, so that only the deflate
// data is wrong.
Bytes StreamChanged(const Image& image, std::size_t at, std::uint8_t value) {
  Bytes stream = Stream(image);
  stream[at] = value;
  return Png(image, stream, 8192);
}

// The stream with the header bytes `method` and `flags` (whose check bits hold).
Bytes StreamHeaded(const Image& image, std::uint8_t method, std::uint8_t flags) {
  Bytes stream = Stream(image);
  stream[0] = method;
  stream[1] = flags;
  return Png(image, stream, 8192);
}

const MadeCase kMadeCases[] = {
    {"many small chunks", [] { return Png(kRgb, Stream(kRgb), 8192); }, ReadOutcome::Kind::kDecoded},
    {"one large chunk", [] { return Png(kRgb, Stream(kRgb), 1 << 22); }, ReadOutcome::Kind::kDecoded},
    {"chunks of one byte", [] { return Png(kRgba, Stream(kRgba), 1); }, ReadOutcome::Kind::kDecoded},
    {"16-bit", [] { return Png(kRgb16, Stream(kRgb16), 5000); }, ReadOutcome::Kind::kDecoded},
    {"interlaced",
     [] {
       const Image image{64, 64, 8, 0, 1, 1};  // grey: every pass's rows in one stream
       Bytes raw;
       for (const auto& [columns, rows] : {std::pair{8, 8}, {8, 8}, {16, 8}, {16, 16}, {32, 16},
                                           {32, 32}, {64, 32}}) {
         const Bytes pass = Scanlines(rows, columns, columns * rows);
         raw.insert(raw.end(), pass.begin(), pass.end());
       }
       return Png(image, Deflate(raw), 700);
     },
     ReadOutcome::Kind::kDecoded},
    {"empty chunks among them",
     [] {
       const Bytes stream = Stream(kRgba);
       Bytes file = Png(kRgba, Bytes(stream.begin(), stream.begin() + 1000), 400);
       file.resize(file.size() - 12);  // IEND, put back below
       for (const Bytes& part : {Chunk("IDAT", {}), Chunk("IDAT", Bytes(stream.begin() + 1000, stream.end())),
                                 Chunk("IDAT", {}), Chunk("IEND", {})}) {
         file.insert(file.end(), part.begin(), part.end());
       }
       return file;
     },
     ReadOutcome::Kind::kDecoded},
    {"a small window", [] { return Png(kRgba, Deflate(Scanlines(200, 1200, 3), 9), 4096); },
     ReadOutcome::Kind::kDecoded},
    {"more data after the stream's end in its chunk",
     [] {
       Bytes stream = Stream(kRgba);
       stream.insert(stream.end(), {1, 2, 3});
       return Png(kRgba, stream, 1 << 20);
     },
     ReadOutcome::Kind::kDecoded},
    {"an IDAT after the stream's end",
     [] { return Png(kRgba, Stream(kRgba), 1 << 20, {}, Chunk("IDAT", {1, 2, 3})); },
     ReadOutcome::Kind::kDecoded},
    {"the run broken by another chunk",
     [] {
       const Bytes stream = Stream(kRgba);
       const Bytes half(stream.begin() + stream.size() / 2, stream.end());
       Bytes after = Chunk("tEXt", {'a', 0, 'b'});
       const Bytes rest = Chunk("IDAT", half);
       after.insert(after.end(), rest.begin(), rest.end());
       return Png(kRgba, Bytes(stream.begin(), stream.begin() + stream.size() / 2), 1 << 20, {}, after);
     },
     ReadOutcome::Kind::kRefused},
    {"too little image data",
     [] { return Png(kRgba, Deflate(Scanlines(150, 1200, 4)), 8192); }, ReadOutcome::Kind::kRefused},
    {"too much image data",
     [] { return Png(kRgba, Deflate(Scanlines(260, 1200, 5)), 8192); }, ReadOutcome::Kind::kDecoded},
    {"a filter byte out of range",
     [] {
       Bytes raw = Scanlines(kRgba.height, 1200, 6);
       raw[1201 * 150] = 9;
       return Png(kRgba, Deflate(raw), 8192);
     },
     ReadOutcome::Kind::kRefused},
    {"a wrong check value",
     [] {
       Bytes stream = Stream(kRgba);
       stream.back() ^= 1;
       return Png(kRgba, stream, 8192);
     },
     ReadOutcome::Kind::kRefused},  // found after the last row, still an error
    {"too much image data, then a wrong check value in a chunk whose CRC is wrong",
     [] {
       Bytes stream = Deflate(Scanlines(260, 1200, 5));
       stream.back() ^= 1;
       return WithCrcBroken(Png(kRgba, stream, 1 << 20), "IDAT");
     },
     ReadOutcome::Kind::kRefused},  // the bad data only warns, the CRC does not
    {"a preset dictionary asked for", [] { return StreamHeaded(kRgba, 0x78, 0x20); },
     ReadOutcome::Kind::kRefused},
    {"a window over 32 KiB", [] { return StreamHeaded(kRgba, 0x88, 0x1C); },
     ReadOutcome::Kind::kRefused},
    {"bad deflate data early", [] { return StreamChanged(kRgba, 40, 0xFF); },
     ReadOutcome::Kind::kRefused},
    {"a CRC error in the second chunk",
     [] {
       const Bytes file = Png(kRgba, Stream(kRgba), 8192);
       const std::size_t second = 8 + 25 + (12 + 8192);
       return WithByteChanged(file, second + 100, file[second + 100] ^ 0x40);
     },
     ReadOutcome::Kind::kRefused},
    {"a CRC error in IEND", [] { return WithCrcBroken(Png(kRgba, Stream(kRgba), 8192), "IEND"); },
     ReadOutcome::Kind::kRefused},
    {"a CRC error in an IDAT after the stream's end",
     [] { return WithCrcBroken(Png(kRgba, Stream(kRgba), 1 << 20, {}, Chunk("IDAT", {1})), "IDAT", 1); },
     ReadOutcome::Kind::kRefused},
    {"a CRC error in a chunk after the run that may be left out",
     [] { return WithCrcBroken(Png(kRgba, Stream(kRgba), 8192, {}, Chunk("tEXt", {'a', 0})), "tEXt"); },
     ReadOutcome::Kind::kDecoded},
    {"a length over PNG's limit in the second chunk",
     [] {
       const Bytes file = Png(kRgba, Stream(kRgba), 8192);
       return WithByteChanged(file, 8 + 25 + (12 + 8192), 0x80);
     },
     ReadOutcome::Kind::kRefused},
};

class MadeFileTest : public ::testing::TestWithParam<MadeCase> {};

TEST_P(MadeFileTest, ComesToTheSameBothWays) {
  EXPECT_EQ(ExpectSameBothWays(GetParam().make(), GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MadeFileTest, ::testing::ValuesIn(kMadeCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Cut anywhere, above all just before and after each chunk's edges and within IEND,
// and changed at bytes spread over the image data.
TEST(InflatedPngStreamTest, CutOrChangedFilesComeToTheSameBothWays) {
  const Bytes file = Png(kRgba, Stream(kRgba), 8192);
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < file.size(); at += 1499) cuts.push_back(at);
  for (std::size_t edge = 33; edge < file.size(); edge += 12 + 8192) {
    for (std::size_t near = edge - 3; near <= edge + 12; ++near) cuts.push_back(near);
  }
  for (std::size_t inIend = file.size() - 12; inIend < file.size(); ++inIend) cuts.push_back(inIend);
  for (const std::size_t cut : cuts) {
    if (cut >= file.size()) continue;
    EXPECT_EQ(ExpectSameBothWays(Bytes(file.begin(), file.begin() + cut), "cut at " + std::to_string(cut)),
              ReadOutcome::Kind::kRefused);
  }
  const Bytes stream = Stream(kRgba);
  for (std::size_t at = 2; at < stream.size(); at += stream.size() / 40) {
    ExpectSameBothWays(StreamChanged(kRgba, at, stream[at] ^ 0x10), "changed at " + std::to_string(at));
  }
}

// What the deflate stream of a run of IDAT chunks inflates to, and how it ends.
struct Inflated {
  Bytes bytes;
  int status;               // Z_STREAM_END, or the error that stopped it
  bool leftOver = false;    // the ending chunk held more after the stream's end
  std::size_t chunks = 0;   // IDAT chunks read
};

// `next(n)` gives the next n bytes of a PNG, or nothing where it has no more.
Inflated InflateIdats(const std::function<std::optional<Bytes>(std::size_t)>& next) {
  Inflated result{{}, Z_BUF_ERROR};
  next(8);
  z_stream stream{};
  inflateInit2(&stream, 0);
  for (;;) {
    const std::optional<Bytes> header = next(8);
    if (!header) break;
    const std::uint32_t length = (*header)[0] << 24 | (*header)[1] << 16 | (*header)[2] << 8 | (*header)[3];
    const std::optional<Bytes> data = next(std::size_t{length} + 4);
    if (!data) break;
    if (std::memcmp(header->data() + 4, "IDAT", 4) != 0) {
      if (result.chunks > 0) break;
      continue;
    }
    ++result.chunks;
    stream.next_in = const_cast<Bytef*>(data->data());
    stream.avail_in = length;
    Bytef out[4096];
    while (stream.avail_in > 0 && result.status == Z_BUF_ERROR) {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      const int status = inflate(&stream, Z_NO_FLUSH);
      result.bytes.insert(result.bytes.end(), out, out + (sizeof out - stream.avail_out));
      if (status != Z_OK) result.status = status;
    }
    if (result.status != Z_BUF_ERROR) {
      result.leftOver = stream.avail_in > 0;
      break;
    }
  }
  inflateEnd(&stream);
  return result;
}

// Inflating the IDAT chunks of the stream gives what inflating the file's gives, and
// ends the same way: at the end, after it with bytes left, or at an error.
TEST(InflatedPngStreamTest, ItsImageDataInflatesAsTheFilesDoes) {
  Bytes longer = Stream(kRgb);
  longer.insert(longer.end(), {7, 7});
  Bytes wrongCheck = Stream(kRgb);
  wrongCheck.back() ^= 1;
  Bytes badData = Stream(kRgb);
  badData[badData.size() / 2] ^= 0x55;
  for (const Bytes& deflated : {Stream(kRgb), longer, wrongCheck, badData}) {
    const Bytes file = Png(kRgb, deflated, 1 << 20);
    std::size_t at = 0;
    const Inflated fromFile = InflateIdats([&](std::size_t n) -> std::optional<Bytes> {
      if (file.size() - at < n) return std::nullopt;
      at += n;
      return Bytes(file.begin() + (at - n), file.begin() + at);
    });
    ByteSource bytes(file);
    InflatedPngStream stream(bytes);
    ASSERT_TRUE(stream.Started());
    const Inflated fromStream = InflateIdats([&](std::size_t n) -> std::optional<Bytes> {
      Bytes bytes(n);
      if (stream.Next(bytes.data(), n) != InflatedPngStream::Read::kRead) return std::nullopt;
      return bytes;
    });
    // Ended, or stopped by an error, whichever error it is.
    auto ending = [](int status) { return status == Z_STREAM_END ? 0 : status == Z_BUF_ERROR ? 1 : 2; };
    EXPECT_NE(ending(fromFile.status), 1);
    EXPECT_EQ(ending(fromStream.status), ending(fromFile.status));
    EXPECT_EQ(fromStream.leftOver, fromFile.leftOver);
    EXPECT_TRUE(fromStream.bytes == fromFile.bytes);
    EXPECT_GT(fromStream.chunks, 27u);  // 1.8 MB in blocks of 64 KiB
  }
}

// A reader stopped after the header leaves the thread waiting with its slots full; it
// must still end.
TEST(InflatedPngStreamTest, EndsWhenTheReaderStopsEarly) {
  const Bytes file = Png(kRgb, Stream(kRgb), 8192);
  ByteSource bytes(file);
  InflatedPngStream stream(bytes);
  ASSERT_TRUE(stream.Started());
  Bytes start(64);
  EXPECT_EQ(stream.Next(start.data(), start.size()), InflatedPngStream::Read::kRead);
  EXPECT_EQ(std::memcmp(start.data(), file.data(), 33), 0);  // signature and IHDR as they are
}

}  // namespace
}  // namespace d3dx9
