/*
 * Maps each refusal reason to a fixed English phrase. The phrases are string literals, so callers
 * must not free them.
 */
#include "d3dx9/read_error.h"

namespace d3dx9 {

const char* ReadErrorText(ReadError error) {
  switch (error) {
    case ReadError::kNotThisFormat:
      return "not an image of a known kind";
    case ReadError::kUnsupported:
      return "a variant of the format that is not supported";
    case ReadError::kBadHeader:
      return "the header is malformed";
    case ReadError::kBadSize:
      return "the image has no pixels or too many";
    case ReadError::kOverBudget:
      return "the image claims more than the file's data can hold";
    case ReadError::kTruncated:
      return "the file ends before its pixels do";
    case ReadError::kCorrupt:
      return "the pixel data is corrupt";
    case ReadError::kOutOfMemory:
      return "out of memory";
  }
  // The switch has no default, so a compiler can warn when a new enumerator lacks a phrase; only a
  // value outside the enumerators gets here.
  return "unknown error";
}

}  // namespace d3dx9
