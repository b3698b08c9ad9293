// MessageBoxA: the text comes in the ANSI code page and is shown as UTF-8. Only
// the OK button exists, so every box returns IDOK once it is confirmed.
#include "win32/code_page.h"
#include "win32/window_system.h"

#include <windows.h>

#include <new>
#include <string>

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT) {
  try {
    // The platform captions a box without a caption "Error".
    const std::string caption = win32::Cp932ToUtf8(lpCaption ? lpCaption : "Error");
    const std::string text = win32::Cp932ToUtf8(lpText ? lpText : "");
    win32::WindowSystem::Instance().ShowMessageBox(hWnd, caption, text);
    return IDOK;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
