// The Win32 window functions over the process's window system. Nothing throws
// past here: running out of memory gives the function's failure value.
#include "win32/window_frame.h"
#include "win32/window_system.h"

#include <windows.h>

#include <new>

namespace {

win32::WindowSystem& System() { return win32::WindowSystem::Instance(); }

// Runs an API call, turning an allocation failure into the call's failure value.
template <typename Result, typename Call>
Result Guarded(Result failure, Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return failure;
  }
}

// The system cursors, MAKEINTRESOURCE(32512) IDC_ARROW to 32651 IDC_HELP.
constexpr std::uintptr_t kFirstSystemCursor = 32512;
constexpr std::uintptr_t kLastSystemCursor = 32651;
// Their handles; distinct from window handles, never dereferenced.
constexpr std::uintptr_t kCursorHandleBase = 0x30000;

}  // namespace

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx) {
  if (lpwcx == nullptr) return 0;
  return Guarded<ATOM>(0, [&] { return System().RegisterClass(*lpwcx); });
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD) {
  if (lpRect == nullptr) return FALSE;
  const win32::FrameInsets frame = win32::FrameFor(dwStyle, bMenu != FALSE);
  lpRect->left -= frame.left;
  lpRect->top -= frame.top;
  lpRect->right += frame.right;
  lpRect->bottom += frame.bottom;
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND, HMENU, HINSTANCE, LPVOID) {
  return Guarded<HWND>(nullptr, [&] {
    return System().CreateWindow(lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight);
  });
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  return Guarded<BOOL>(FALSE, [&] { return System().DestroyWindow(hWnd) ? TRUE : FALSE; });
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) return -1;
  return Guarded<BOOL>(-1, [&] {
    return System().GetMessage(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax);
  });
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr) return FALSE;
  return Guarded<BOOL>(FALSE, [&] { return System().Translate(*lpMsg); });
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr) return 0;
  return System().Send(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return System().Send(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM, LPARAM) {
  if (Msg == WM_CLOSE) DestroyWindow(hWnd);
  return 0;
}

void WINAPI PostQuitMessage(int nExitCode) { System().PostQuit(nExitCode); }

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  return System().ClientRect(hWnd, *lpRect) ? TRUE : FALSE;
}

HWND WINAPI GetFocus(void) { return System().Focus(); }

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  // The program carries no cursor resources: only the system's own load.
  const auto id = reinterpret_cast<std::uintptr_t>(lpCursorName);
  if (hInstance != nullptr || id < kFirstSystemCursor || id > kLastSystemCursor) return nullptr;
  return reinterpret_cast<HCURSOR>(kCursorHandleBase + id);
}
