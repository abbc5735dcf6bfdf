// The message box port: a timer of this thread, run by the box's own modal loop, finds the box by its
// owner, reads it and answers it with OK.
#include <gtest/gtest.h>

#include "backends/win32/com_support.h"
#include "os_fixture.h"

namespace ovrelt::win::test {
namespace {

// AnswerBox fills this while the box is open, and Show copies it out after the box has closed. The
// found flag tells a box that never came from one whose parts were empty.
struct SeenBox {
  bool found = false;
  std::wstring caption, text;
  std::vector<int> buttonIds;
  bool ownerEnabled = true;
};

// A timer callback gets no pointer to the fixture, so the expected owner and the findings pass
// through these globals. Show resets them before each box.
HWND g_expectedOwner = nullptr;
SeenBox g_seen;
int g_ticks = 0;

BOOL CALLBACK CollectChild(HWND child, LPARAM) {
  wchar_t cls[64] = {}, text[512] = {};
  GetClassNameW(child, cls, 64);
  GetWindowTextW(child, text, 512);
  // A Static without text, such as one that holds an icon, must not overwrite the message.
  if (lstrcmpiW(cls, L"Static") == 0 && text[0]) g_seen.text = text;
  if (lstrcmpiW(cls, L"Button") == 0 && IsWindowVisible(child)) g_seen.buttonIds.push_back(GetDlgCtrlID(child));
  return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM result) {
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  // #32770 is the system's window class for dialogs. GetWindow gives null for a window without
  // owner, so the same comparison finds the unowned box when the expected owner is null.
  if (lstrcmpW(cls, L"#32770") == 0 && GetWindow(window, GW_OWNER) == g_expectedOwner) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
  ++g_ticks;
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) {
    // At 50 ms a tick, this gives up after about ten seconds.
    if (g_ticks > 200) KillTimer(nullptr, timer);  // the box never came: let the test fail, not hang
    return;
  }
  // Stopped before the box is read and answered, so that no later tick handles it a second time.
  KillTimer(nullptr, timer);
  g_seen.found = true;
  wchar_t caption[256] = {};
  GetWindowTextW(box, caption, 256);
  g_seen.caption = caption;
  EnumChildWindows(box, CollectChild, 0);
  // Must be read before the answer: the owner is disabled only while the box is open.
  if (g_expectedOwner) g_seen.ownerEnabled = IsWindowEnabled(g_expectedOwner) != FALSE;
  // Posted rather than sent, so this callback returns before the box's loop acts on the OK.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

class MessageBoxTest : public ::testing::Test {
 protected:
  SeenBox Show(HWND owner, const std::string& text) {
    g_expectedOwner = owner;
    g_seen = SeenBox{};
    g_ticks = 0;
    // Set before MsgBox, which does not return until the box is answered. The timer belongs to no
    // window, so the box's loop calls AnswerBox when it dispatches WM_TIMER.
    SetTimer(nullptr, 0, 50, AnswerBox);
    platform.ports().messageBoxes.MsgBox(text);
    return g_seen;
  }
  TestPlatform platform;
  TestWindow owner{L"OsTest Box Owner"};
};

TEST_F(MessageBoxTest, OwnedBoxShowsTheTextWithOnlyOkAndTheApplicationsName) {
  EXPECT_EQ(platform.win.SetMessageBoxOwner(owner.hwnd), nullptr);
  const std::string text = "Picture 'Z:\\Pr\u00fcf\\Standard\\OK_1024.gif' can not be loaded !";
  SeenBox seen = Show(owner.hwnd, text);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, Widen(text));
  EXPECT_EQ(seen.caption, L"win_os_test");
  EXPECT_EQ(seen.buttonIds, std::vector<int>{IDOK});
  EXPECT_FALSE(seen.ownerEnabled) << "the box is modal to its owner";
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

TEST_F(MessageBoxTest, BoxWithoutOwnerAfterTheOwnerIsTakenBack) {
  platform.win.SetMessageBoxOwner(owner.hwnd);
  // The setter returns the previous owner: null in the test above, where none was set yet, and the
  // fixture's window here.
  EXPECT_EQ(platform.win.SetMessageBoxOwner(nullptr), owner.hwnd);
  SeenBox seen = Show(nullptr, "No item found: M1_Function_3");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"No item found: M1_Function_3");
  EXPECT_EQ(seen.buttonIds, std::vector<int>{IDOK});
}

TEST_F(MessageBoxTest, CharactersWithoutAnsiFormAreShownAsQuestionMarksRatherThanLosingTheMessage) {
  platform.win.SetMessageBoxOwner(owner.hwnd);
  SeenBox seen = Show(owner.hwnd, "Picture '\u03a9.gif' can not be loaded !");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"Picture '?.gif' can not be loaded !");
}

}  // namespace
}  // namespace ovrelt::win::test
