/*
 * Feeds the fuzzer's bytes to the HEIF reader through the shared check.
 */
#include "check_decoded.h"
#include "d3dx9/read_heif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kalvetta::fuzz::CheckReader(d3dx9::ReadHeif, data, size);
}
