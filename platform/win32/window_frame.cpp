/*
 * Works out frame insets from style bits: one border width for all sides, with caption and menu
 * bar added to the top alone.
 */
#include "win32/window_frame.h"

namespace win32 {
namespace {

// Sizes of the classic theme at 96 dpi.
constexpr LONG kFixedBorder = 3;
constexpr LONG kSizingBorder = 8;
constexpr LONG kCaption = 23;
constexpr LONG kMenuBar = 20;

}  // namespace

FrameInsets FrameFor(DWORD style, bool hasMenu) {
  LONG border = 0;
  if (style & WS_THICKFRAME) {
    border = kSizingBorder;
  } else if (style & WS_CAPTION) {
    border = kFixedBorder;
  }
  LONG top = border;
  // WS_CAPTION is two bits; either one brings the fixed border, but the bar needs both, making top
  // 3 + 23 = 26.
  if ((style & WS_CAPTION) == WS_CAPTION) top += kCaption;
  if (hasMenu) top += kMenuBar;
  return {border, top, border, border};
}

}  // namespace win32
