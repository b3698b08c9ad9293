// The window system as the program meets it, through the headless face: the
// messages of creation, the user's actions played back, the close and the quit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform_testing.h>
#include <windows.h>

#include <functional>
#include <vector>

namespace {

using platform_testing::ScriptedAction;
using platform_testing::UserAction;

// CreateProgramWindow gives this one style both to AdjustWindowRectEx and to CreateWindowExA; the
// two must agree, or the client area would not come out at 256 x 256.
constexpr DWORD kProgramStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr char kClassName[] = "CLASS_Test";

// What the procedure saw, with the window's state at the moment it saw it.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // RecordingProc starts it at -1 in each field, so a rectangle that was never filled in can be
  // told from the 0, 0, 0, 0 expected while minimised.
  RECT client;
  HWND focus;
};

// In call order. Tests clear it after creating the window when they check only what the message
// loop brings, so that index 0 is the first message of the loop.
std::vector<Seen> g_seen;
// How the test's procedure answers; unset messages go to DefWindowProcA.
std::function<bool(HWND, UINT, WPARAM, LPARAM)> g_handle;

// Records first and answers afterwards, so a message sent from inside a handler lands behind the
// one that caused it: a close that destroys the window reads WM_CLOSE, WM_DESTROY.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen seen{message, wParam, lParam, {-1, -1, -1, -1}, GetFocus()};
  GetClientRect(window, &seen.client);
  g_seen.push_back(seen);
  // True from the handler means the message is answered with 0 and DefWindowProcA is not called;
  // false leaves the default behaviour in place.
  if (g_handle && g_handle(window, message, wParam, lParam)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT> MessagesSeen() {
  std::vector<UINT> messages;
  for (const Seen& s : g_seen) messages.push_back(s.message);
  return messages;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_testing::ForceHeadless(true);
    // Without this the class name could still be taken from an earlier test, and the registration
    // below would return 0.
    platform_testing::ResetWindowSystem();
    g_seen.clear();
    g_handle = nullptr;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }
  void TearDown() override {
    platform_testing::ResetWindowSystem();
    g_handle = nullptr;
  }

  // The program's window: outer size from AdjustWindowRectEx for a 256 x 256 client.
  static HWND CreateProgramWindow() {
    // Starts as the client area and is widened outwards, so left and top may turn negative. The
    // size is therefore the difference of the edges: a result of -3, -25, 259, 259 would mean 262
    // x 284.
    RECT outer = {0, 0, 256, 256};
    AdjustWindowRectEx(&outer, kProgramStyle, FALSE, 0);
    return CreateWindowExA(0, kClassName, "Kalvetta", kProgramStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                           nullptr, nullptr);
  }

  // The program's loop; returns GetMessageA's last result and the quit's wParam.
  static std::pair<BOOL, WPARAM> RunMessageLoop() {
    MSG msg{};
    BOOL result;
    // Ends on the quit (0) and on an error (-1) alike, so a test that cares which one it was
    // checks the returned result.
    while ((result = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
      // The WM_CHAR is posted, not sent, so the key-down dispatched next reaches the procedure
      // first and the character comes with a later GetMessageA.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The message taken last is the quit, whose wParam carries the exit code.
    return {result, msg.wParam};
  }
};

TEST_F(WindowSystemTest, CreationSendsCreateThenRestoredSizeBeforeReturning) {
  const HWND window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  // No loop has run yet, so both messages must have been sent from within CreateWindowExA.
  ASSERT_THAT(MessagesSeen(), ::testing::ElementsAre(WM_CREATE, WM_SIZE));
  const Seen& size = g_seen[1];
  EXPECT_EQ(size.wParam, WPARAM{SIZE_RESTORED});
  // The client width is in the low word and the height in the high word.
  EXPECT_EQ(LOWORD(size.lParam), 256);
  EXPECT_EQ(HIWORD(size.lParam), 256);
  EXPECT_TRUE(SameRect(size.client, RECT{0, 0, 256, 256}));
  EXPECT_EQ(size.focus, window);
  EXPECT_EQ(GetFocus(), window);
}

TEST_F(WindowSystemTest, WindowGoneDuringCreationGivesNoWindow) {
  struct Case {
    const char* name;
    std::function<bool(HWND, UINT, WPARAM, LPARAM)> onCreate;
  };
  // Both handlers answer WM_CREATE with 0 once the window is destroyed, so the null result comes
  // from the lost window and not from a -1 that refuses creation.
  const std::vector<Case> cases = {
      {"DestroyWindow in WM_CREATE",
       [](HWND w, UINT m, WPARAM, LPARAM) { return m == WM_CREATE && DestroyWindow(w); }},
      {"WM_CLOSE sent in WM_CREATE, DefWindowProcA destroys",
       [](HWND w, UINT m, WPARAM, LPARAM) {
         // Re-enters the procedure with WM_CLOSE. The handler returns false for that,
         // DefWindowProcA destroys the window, and only then does the outer WM_CREATE get its
         // answer.
         if (m == WM_CREATE) SendMessageA(w, WM_CLOSE, 0, 0);
         return m == WM_CREATE;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.clear();
    g_handle = c.onCreate;
    EXPECT_EQ(CreateProgramWindow(), nullptr);
    std::vector<UINT> messages = MessagesSeen();
    EXPECT_THAT(messages, ::testing::Contains(WM_DESTROY));
    // Creation has to notice after WM_CREATE that the window is gone and stop before it sends the
    // size.
    EXPECT_THAT(messages, ::testing::Not(::testing::Contains(WM_SIZE)));
    EXPECT_EQ(GetFocus(), nullptr);
  }
}

TEST_F(WindowSystemTest, CloseEndsTheLoopWithTheQuitCode) {
  struct Case {
    const char* name;
    std::function<bool(HWND, UINT, WPARAM, LPARAM)> handle;
    WPARAM code;
  };
  const std::vector<Case> cases = {
      {"DefWindowProcA destroys, WM_DESTROY quits",
       [](HWND, UINT m, WPARAM, LPARAM) {
         // The handler lets WM_CLOSE through to DefWindowProcA; the WM_DESTROY that follows from
         // it posts the quit.
         if (m == WM_DESTROY) PostQuitMessage(3);
         return m == WM_DESTROY;
       },
       3},
      {"WM_CLOSE destroys and quits",
       [](HWND w, UINT m, WPARAM, LPARAM) {
         if (m != WM_CLOSE) return false;
         DestroyWindow(w);
         // The window no longer exists here. The quit belongs to the queue and not to a window, so
         // it still reaches the loop with code 5.
         PostQuitMessage(5);
         return true;
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own script, since the loop of the case before has used up the last one.
    platform_testing::ScriptHeadlessActions({{UserAction::CloseBox}});
    g_seen.clear();
    g_handle = c.handle;
    const HWND window = CreateProgramWindow();
    ASSERT_NE(window, nullptr);
    const auto [result, code] = RunMessageLoop();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(code, c.code);
    EXPECT_THAT(MessagesSeen(),
                ::testing::ElementsAre(WM_CREATE, WM_SIZE, WM_CLOSE, WM_DESTROY));
    RECT rect;
    // The handle stops naming a window once WM_DESTROY has been handled.
    EXPECT_FALSE(GetClientRect(window, &rect));
  }
}

TEST_F(WindowSystemTest, MinimiseAndRestoreEachSendOneSize) {
  platform_testing::ScriptHeadlessActions(
      {{UserAction::Minimise}, {UserAction::Restore}, {UserAction::CloseBox}});
  g_handle = [](HWND w, UINT m, WPARAM, LPARAM) {
    if (m == WM_CLOSE) {
      DestroyWindow(w);
      PostQuitMessage(0);
    }
    return m == WM_CLOSE;
  };
  const HWND window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  // Drops WM_CREATE and the first WM_SIZE, which would otherwise be counted with the two sizes
  // under test.
  g_seen.clear();
  RunMessageLoop();
  ASSERT_THAT(MessagesSeen(), ::testing::ElementsAre(WM_SIZE, WM_SIZE, WM_CLOSE, WM_DESTROY));
  const Seen& minimised = g_seen[0];
  EXPECT_EQ(minimised.wParam, WPARAM{SIZE_MINIMIZED});
  // The client area is already empty, and the focus already gone, when the procedure receives the
  // minimised size; a handler that asks during WM_SIZE sees the new state.
  EXPECT_TRUE(SameRect(minimised.client, RECT{0, 0, 0, 0}));
  EXPECT_EQ(minimised.focus, nullptr);
  const Seen& restored = g_seen[1];
  EXPECT_EQ(restored.wParam, WPARAM{SIZE_RESTORED});
  // Restoring brings back the size from before the minimise, not the empty one.
  EXPECT_EQ(restored.lParam, MAKELPARAM(256, 256));
  EXPECT_TRUE(SameRect(restored.client, RECT{0, 0, 256, 256}));
  EXPECT_EQ(restored.focus, window);
}

TEST_F(WindowSystemTest, KeyDownsArriveWithTheirVirtualKeyAndTranslateToCharacters) {
  platform_testing::ScriptHeadlessActions(
      {{UserAction::KeyDown, 0x41}, {UserAction::KeyDown, 0x25}, {UserAction::KeyDown, 0x1B}});
  g_handle = [](HWND w, UINT m, WPARAM wParam, LPARAM) {
    // Runs while the Esc key-down is being dispatched: WM_CLOSE falls to DefWindowProcA, the
    // window is destroyed, and its posted WM_CHAR is forgotten with it.
    if (m == WM_KEYDOWN && wParam == 0x1B) SendMessageA(w, WM_CLOSE, 0, 0);
    if (m == WM_DESTROY) PostQuitMessage(0);
    return m == WM_KEYDOWN || m == WM_CHAR || m == WM_DESTROY;
  };
  ASSERT_NE(CreateProgramWindow(), nullptr);
  g_seen.clear();
  RunMessageLoop();
  // Only the key messages are compared; the close and destroy messages also recorded are left out.
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const Seen& s : g_seen) {
    if (s.message == WM_KEYDOWN || s.message == WM_CHAR) keys.emplace_back(s.message, s.wParam);
  }
  // The arrow key types nothing; the Esc closes before its WM_CHAR is taken.
  EXPECT_THAT(keys, ::testing::ElementsAre(std::pair<UINT, WPARAM>{WM_KEYDOWN, 0x41},
                                           std::pair<UINT, WPARAM>{WM_CHAR, 'a'},
                                           std::pair<UINT, WPARAM>{WM_KEYDOWN, 0x25},
                                           std::pair<UINT, WPARAM>{WM_KEYDOWN, 0x1B}));
}

TEST_F(WindowSystemTest, HeadlessClosesTheWindowOnceTheScriptIsUsedUp) {
  // One key and no close box: the WM_CLOSE expected below has to come from the headless face
  // itself, after the space key has given its WM_KEYDOWN and WM_CHAR.
  platform_testing::ScriptHeadlessActions({{UserAction::KeyDown, 0x20}});
  g_handle = [](HWND, UINT m, WPARAM, LPARAM) {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return m == WM_DESTROY;
  };
  ASSERT_NE(CreateProgramWindow(), nullptr);
  g_seen.clear();
  const auto [result, code] = RunMessageLoop();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(code, 0u);
  EXPECT_THAT(MessagesSeen(), ::testing::ElementsAre(WM_KEYDOWN, WM_CHAR, WM_CLOSE, WM_DESTROY));
}

// A procedure that ignores the close keeps its window, and nothing else can ever
// arrive headless: the loop ends rather than waiting forever.
TEST_F(WindowSystemTest, IgnoredHeadlessCloseStillEndsTheLoop) {
  // Answering WM_CLOSE here keeps it from DefWindowProcA, which would destroy the window.
  g_handle = [](HWND, UINT m, WPARAM, LPARAM) { return m == WM_CLOSE; };
  const HWND window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  g_seen.clear();
  // Nothing in this test calls PostQuitMessage, so the 0 is the quit that GetMessageA reports by
  // itself.
  EXPECT_EQ(RunMessageLoop().first, 0);
  EXPECT_THAT(MessagesSeen(), ::testing::ElementsAre(WM_CLOSE));
  RECT rect;
  EXPECT_TRUE(GetClientRect(window, &rect));
}

TEST_F(WindowSystemTest, SendMessageCallsTheProcedureDirectly) {
  const HWND window = CreateProgramWindow();
  g_seen.clear();
  g_handle = [](HWND, UINT m, WPARAM, LPARAM) { return m == 0x0400; };
  // No loop runs in this test, so a recorded message proves that the call reached the procedure
  // before returning, with both parameters unchanged.
  EXPECT_EQ(SendMessageA(window, 0x0400, 11, 22), 0);
  ASSERT_THAT(MessagesSeen(), ::testing::ElementsAre(0x0400u));
  EXPECT_EQ(g_seen[0].wParam, 11u);
  EXPECT_EQ(g_seen[0].lParam, 22);
}

TEST_F(WindowSystemTest, AdjustedOuterRectContainsTheClientArea) {
  RECT outer = {0, 0, 256, 256};
  ASSERT_TRUE(AdjustWindowRectEx(&outer, kProgramStyle, FALSE, 0));
  // The side and bottom borders may be zero wide, hence the comparisons that allow equality; only
  // the top has to move.
  EXPECT_LE(outer.left, 0);
  EXPECT_LT(outer.top, 0);  // the caption sits above the client area
  EXPECT_GE(outer.right, 256);
  EXPECT_GE(outer.bottom, 256);
  // A menu bar adds to the top only.
  RECT withMenu = {0, 0, 256, 256};
  AdjustWindowRectEx(&withMenu, kProgramStyle, TRUE, 0);
  EXPECT_LT(withMenu.top, outer.top);
  EXPECT_EQ(withMenu.bottom, outer.bottom);
}

TEST_F(WindowSystemTest, ClassesAreUniqueUntilTheSystemIsReset) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "class_test";  // the same name, in another case
  // SetUp has already registered the name, and class names are compared without regard to case.
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  // The reset forgets the registered classes, so the very same record is accepted afterwards.
  platform_testing::ResetWindowSystem();
  EXPECT_NE(RegisterClassExA(&wc), 0);
  EXPECT_EQ(CreateWindowExA(0, "No such class", "", kProgramStyle, 0, 0, 100, 100, nullptr,
                            nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WindowSystemTest, StockBrushAndArrowCursorExist) {
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(0));
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  // With a null instance only the predefined cursor ids can be loaded, and 1 is not among them.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

}  // namespace
