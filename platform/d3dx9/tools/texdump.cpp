// kalvetta-texdump IMAGE OUT.pam: loads IMAGE as the program does, through
// D3DXCreateTextureFromFileA on a device of its own, writes the texture's top level as a
// PAM file and prints "WIDTHxHEIGHT FORMAT LEVELS". Exit 0 on success, 1 with the result
// code in hex when the load fails, 2 on a usage error.
#include <d3d9.h>
#include <d3dx9.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

template <typename Interface>
struct Releaser {
  // unique_ptr skips its deleter when the pointer is null, so object is never null here. Each
  // ComPointer owns exactly one COM reference and gives it back once.
  void operator()(Interface* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, Releaser<Interface>>;

const char* FormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5: return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5: return "D3DFMT_X1R5G5B5";
    case D3DFMT_L8: return "D3DFMT_L8";
    default: return "D3DFMT_UNKNOWN";
  }
}

// Scales a bits-wide channel to 0..255 and rounds down: with 5 bits, 31 gives 255 and 16 gives
// 4080 / 31 = 131. The value must fit in its bits, or the cast to a byte wraps.
std::uint8_t Widen(unsigned value, unsigned bits) {
  return static_cast<std::uint8_t>(value * 255 / ((1u << bits) - 1));
}

// One texel as R, G, B, A bytes, opaque for formats without alpha.
// Reads only the texel's own bytes: a level's last texel may end its memory.
void AppendRgba(D3DFORMAT format, const std::uint8_t* texel, std::vector<std::uint8_t>& out) {
  // The low byte comes first in memory, so bytes 00 F8 make 0xF800, which is pure red in R5G6B5.
  // The lambda is called only in the 16-bit cases, so texel[1] is never touched for L8.
  const auto word16 = [texel] { return unsigned{texel[0]} | unsigned{texel[1]} << 8; };
  switch (format) {
    case D3DFMT_A8R8G8B8:
      // The format names channels from the high bits down, so memory holds B, G, R, A and the
      // indices run backwards.
      out.insert(out.end(), {texel[2], texel[1], texel[0], texel[3]});
      return;
    case D3DFMT_X8R8G8B8:
      // The fourth byte has no defined content in this format, so it is replaced rather than
      // copied.
      out.insert(out.end(), {texel[2], texel[1], texel[0], 255});
      return;
    case D3DFMT_R5G6B5:
      out.insert(out.end(), {Widen(word16() >> 11, 5), Widen(word16() >> 5 & 63, 6), Widen(word16() & 31, 5), 255});
      return;
    case D3DFMT_X1R5G5B5:
      // The mask on red also drops the unused top bit, which R5G6B5 does not have.
      out.insert(out.end(), {Widen(word16() >> 10 & 31, 5), Widen(word16() >> 5 & 31, 5), Widen(word16() & 31, 5), 255});
      return;
    default:  // L8
      out.insert(out.end(), {texel[0], texel[0], texel[0], 255});
      return;
  }
}

// The step between texels must match what AppendRgba reads for the same format, so a new case
// there needs one here too.
unsigned TexelBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: return 2;
    default: return 1;
  }
}

// Converts the whole level in memory before opening the file. Returns false if the file can't be
// opened or the pixels can't be fully written.
bool WritePam(const char* path, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t{desc.Width} * desc.Height * 4);
  for (UINT y = 0; y < desc.Height; ++y) {
    // Rows are Pitch bytes apart, which may be more than the texels need: a 3-texel R5G6B5 row
    // uses 6 bytes but may occupy 8.
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) AppendRgba(desc.Format, row + x * TexelBytes(desc.Format), pixels);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "wb"), std::fclose);
  if (!file) return false;
  std::fprintf(file.get(), "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
               desc.Width, desc.Height);
  // The flush forces buffered bytes out while an error can still be returned; the result of the
  // fclose in the deleter is discarded.
  return std::fwrite(pixels.data(), 1, pixels.size(), file.get()) == pixels.size() &&
         std::fflush(file.get()) == 0;
}

// Prints the code on standard output, E_FAIL as 0x80004005, and returns the exit status so that
// main can return the call directly.
int Fail(HRESULT result) {
  std::printf("0x%08X\n", static_cast<unsigned>(result));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IMAGE OUT.pam\n", argc > 0 ? argv[0] : "kalvetta-texdump");
    return 2;
  }
  std::error_code ignored;
  // Compares the files themselves, so two spellings of one path are caught. An output that doesn't
  // exist yet yields false with an error code, and the run goes on.
  if (std::filesystem::equivalent(argv[1], argv[2], ignored)) {
    std::fprintf(stderr, "kalvetta-texdump: OUT.pam must not be the image itself\n");
    return 2;
  }

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainWindowProc;
  windowClass.lpszClassName = "KalvettaTexdump";
  if (RegisterClassExA(&windowClass) == 0) return Fail(E_FAIL);
  // Never shown: the window only anchors the device.
  HWND window = CreateWindowExA(0, "KalvettaTexdump", "kalvetta-texdump", WS_CAPTION, 0, 0, 64, 64,
                                nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return Fail(E_FAIL);

  // The owners are declared in the order interface, device, texture, so they are released in
  // reverse on every return.
  ComPointer<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
  if (!d3d) return Fail(E_FAIL);
  // Nothing is presented, so a tiny back buffer is enough. Its format stays zero, D3DFMT_UNKNOWN,
  // which in windowed mode means the current display format.
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = 16;
  params.BackBufferHeight = 16;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  IDirect3DDevice9* rawDevice = nullptr;
  HRESULT result = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &rawDevice);
  if (FAILED(result)) return Fail(result);
  ComPointer<IDirect3DDevice9> device(rawDevice);

  IDirect3DTexture9* rawTexture = nullptr;
  result = D3DXCreateTextureFromFileA(device.get(), argv[1], &rawTexture);
  if (FAILED(result)) return Fail(result);
  ComPointer<IDirect3DTexture9> texture(rawTexture);

  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (FAILED(result = texture->GetLevelDesc(0, &desc))) return Fail(result);
  if (FAILED(result = texture->LockRect(0, &locked, nullptr, 0))) return Fail(result);
  const bool written = WritePam(argv[2], desc, locked);
  // Unlocked before the result is checked, so both outcomes leave the level unlocked.
  texture->UnlockRect(0);
  if (!written) {
    std::fprintf(stderr, "kalvetta-texdump: cannot write %s\n", argv[2]);
    return Fail(E_FAIL);
  }
  // These are the texture's dimensions, which can differ from those stored in the image file.
  std::printf("%ux%u %s %u\n", desc.Width, desc.Height, FormatName(desc.Format),
              static_cast<unsigned>(texture->GetLevelCount()));
  return 0;
}
