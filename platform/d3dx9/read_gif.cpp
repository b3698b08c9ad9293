/*
 * Decodes the first frame of a GIF held in memory, using giflib loaded at run time. ReadGif checks
 * the signature, opens a decoder over a MemoryInput cursor and walks the records, remembering the
 * transparent index until a frame descriptor turns up. DrawFirstFrame then makes the screen-sized
 * image and pulls the frame's lines through the same cursor, so records and lines must be read
 * strictly in file order. When the library cannot be loaded, the file is refused as unsupported.
 */
#include "d3dx9/read_gif.h"

#include "d3dx9/content_format.h"
#include "d3dx9/new_image.h"
#include "d3dx9/shared_library.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace d3dx9 {
namespace {

// The giflib functions in use, each pointer typed from the header's own declaration so that calls
// are checked against the real signature. The pointers lead into the loaded library, which is why
// it is kept in the same object.
struct Giflib {
  SharedLibrary library;
  decltype(&::DGifOpen) Open = nullptr;
  decltype(&::DGifCloseFile) Close = nullptr;
  decltype(&::DGifGetRecordType) GetRecordType = nullptr;
  decltype(&::DGifGetImageDesc) GetImageDesc = nullptr;
  decltype(&::DGifGetLine) GetLine = nullptr;
  decltype(&::DGifGetExtension) GetExtension = nullptr;
  decltype(&::DGifGetExtensionNext) GetExtensionNext = nullptr;

  static std::optional<Giflib> Load() {
    std::optional<SharedLibrary> library = SharedLibrary::Open("libgif.so.7");
    if (!library) return std::nullopt;
    Giflib gif{std::move(*library)};
    const SharedLibrary& l = gif.library;
    // One missing function fails the whole load, so code that holds a loaded Giflib can call these
    // pointers without testing them for null.
    if (!l.Bind("DGifOpen", gif.Open) || !l.Bind("DGifCloseFile", gif.Close) ||
        !l.Bind("DGifGetRecordType", gif.GetRecordType) ||
        !l.Bind("DGifGetImageDesc", gif.GetImageDesc) || !l.Bind("DGifGetLine", gif.GetLine) ||
        !l.Bind("DGifGetExtension", gif.GetExtension) ||
        !l.Bind("DGifGetExtensionNext", gif.GetExtensionNext)) {
      return std::nullopt;
    }
    return gif;
  }
};

struct MemoryInput {
  FileBytes bytes;
  std::size_t position = 0;
};

// The callback through which giflib reads. It gives at most what is left: with 10 bytes remaining,
// a request for 16 copies 10 and returns 10, and the short count tells giflib that the data has
// ended. A negative length counts as 0 rather than wrapping to a huge size, and position never
// passes the end, so the subtraction cannot wrap either.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)),
                            input->bytes.size() - input->position);
  std::memcpy(out, input->bytes.data() + input->position, count);
  input->position += count;
  return static_cast<int>(count);
}

ReadError ErrorFor(int gifError) {
  switch (gifError) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      return ReadError::kTruncated;
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      return ReadError::kOutOfMemory;
    case D_GIF_ERR_NO_SCRN_DSCR:
      return ReadError::kBadHeader;
    default:
      return ReadError::kCorrupt;
  }
}

// The transparent index a Graphic Control Extension sets, or -1 for none.
int TransparentIndex(const GifByteType* block) {
  // The block starts with its own length, so the flags are at 1 and the index at 4, present only
  // when the length is at least 4. The bytes 4, 1, 0, 0, 7 give index 7. The result -1 equals no
  // pixel, since indices run from 0 to 255.
  if (block == nullptr || block[0] < 4) return -1;
  return (block[1] & 1) != 0 ? block[4] : -1;
}

// Draws the frame whose descriptor `gif` has just read onto `image`, row by row in the
// order the file stores them.
ReadResult DrawFirstFrame(const Giflib& lib, GifFileType* gif, int transparent,
                          std::size_t fileSize) {
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) return ReadError::kBadSize;
  const std::uint64_t framePixels = std::uint64_t(frame.Width) * std::uint64_t(frame.Height);
  const std::uint64_t screenW = static_cast<std::uint32_t>(gif->SWidth);
  const std::uint64_t screenH = static_cast<std::uint32_t>(gif->SHeight);
  // A 90 by 50 frame on a 100 by 50 screen leaves 10 columns undrawn, so the image needs alpha
  // even when no index is transparent.
  const bool covers = frame.Left == 0 && frame.Top == 0 && std::uint64_t(frame.Width) >= screenW &&
                      std::uint64_t(frame.Height) >= screenH;
  // The frame is held to the budget apart from the screen, because a small screen can carry a huge
  // frame whose lines must all be decoded even where they are clipped.
  if (framePixels > BudgetForFile(fileSize).maxPixels) return ReadError::kOverBudget;
  ReadResult result =
      NewImage(screenW, screenH, FormatForContent(transparent >= 0 || !covers, false), fileSize);
  if (!result) return result;
  DecodedImage& image = *result;

  // The frame's own colour table wins over the screen's. With neither, the size is 0 and every
  // index counts as past the palette.
  const ColorMapObject* palette = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  const int paletteSize = palette != nullptr ? palette->ColorCount : 0;
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2,
  // then every 2nd from 1.
  static constexpr int kPassStart[4] = {0, 4, 2, 1};
  static constexpr int kPassStep[4] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = frame.Interlace ? kPassStep[pass] : 1;
    // With 10 interlaced rows the passes visit 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
    // 9, so each row is filled once.
    for (int row = frame.Interlace ? kPassStart[pass] : 0; row < frame.Height; row += step) {
      // Lines come in stream order, so even one that falls outside the image has to be read before
      // it is skipped; otherwise the rows after it would shift.
      if (lib.GetLine(gif, line.data(), frame.Width) != GIF_OK) return ErrorFor(gif->Error);
      const std::int64_t y = std::int64_t{frame.Top} + row;
      if (y < 0 || y >= std::int64_t(image.height)) continue;
      std::uint8_t* out = image.bgra.data() + std::size_t(y) * image.width * 4;
      for (int column = 0; column < frame.Width; ++column) {
        const std::int64_t x = std::int64_t{frame.Left} + column;
        if (x < 0 || x >= std::int64_t(image.width)) continue;
        const int index = line[static_cast<std::size_t>(column)];
        if (index == transparent) continue;  // stays transparent black
        std::uint8_t* pixel = out + std::size_t(x) * 4;
        if (index < paletteSize) {
          const GifColorType& colour = palette->Colors[index];
          pixel[0] = colour.Blue, pixel[1] = colour.Green, pixel[2] = colour.Red;
        }
        // Set for an index past the palette too, which makes that pixel opaque black instead of a
        // hole.
        pixel[3] = 255;
      }
    }
  }
  return result;
}

}  // namespace

ReadResult ReadGif(FileBytes file) {
  if (file.size() < 6 || (std::memcmp(file.data(), "GIF87a", 6) != 0 &&
                          std::memcmp(file.data(), "GIF89a", 6) != 0)) {
    return ReadError::kNotThisFormat;
  }
  const Giflib* lib = LoadOnFirstUse<Giflib>();
  if (lib == nullptr) return ReadError::kUnsupported;
  // The decoder keeps this object's address and reads through it on later calls, so it is declared
  // before the decoder and outlives it.
  MemoryInput input{file};
  int error = 0;
  const auto close = [lib](GifFileType* gif) { lib->Close(gif, nullptr); };
  const std::unique_ptr<GifFileType, decltype(close)> gif(lib->Open(&input, ReadFromMemory, &error),
                                                          close);
  if (!gif) return ErrorFor(error);
  int transparent = -1;
  // Records up to the first frame: extensions (the last graphic control one counts)
  // and then the frame itself. Each record consumes file bytes, so the loop ends.
  for (;;) {
    GifRecordType record;
    if (lib->GetRecordType(gif.get(), &record) != GIF_OK) return ErrorFor(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) return ReadError::kBadSize;  // no frame at all
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (lib->GetImageDesc(gif.get()) != GIF_OK) return ErrorFor(gif->Error);
      return DrawFirstFrame(*lib, gif.get(), transparent, file.size());
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (lib->GetExtension(gif.get(), &code, &block) != GIF_OK) return ErrorFor(gif->Error);
      // A later control extension without the transparency flag sets this back to -1.
      if (code == GRAPHICS_EXT_FUNC_CODE) transparent = TransparentIndex(block);
      // An extension's data blocks must be read up to the null that ends them before the next
      // record type can be read.
      while (block != nullptr) {
        if (lib->GetExtensionNext(gif.get(), &block) != GIF_OK) return ErrorFor(gif->Error);
      }
    }
  }
}

}  // namespace d3dx9
