// The window port on real top-level windows of this process.
#include <gtest/gtest.h>

#include "os_fixture.h"

namespace ovrelt::win::test {
namespace {

class WindowsTest : public ::testing::Test {
 protected:
  TestPlatform platform;
  WindowSystem& windows = platform.ports().windows;
  MessagePump& pump = platform.ports().pump;
};

// Brings the windows into the z-order top to bottom as listed.
void Stack(const std::vector<const TestWindow*>& topToBottom) {
  for (auto it = topToBottom.rbegin(); it != topToBottom.rend(); ++it)
    SetWindowPos((*it)->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TEST_F(WindowsTest, WalksTheZOrderBothWaysAndReadsTitlesAsUtf8) {
  TestWindow a(L"OsTest Alpha"), untitled(L""), b(L"OsTest Pr\u00fcfstand \u2013 Gr\u00f6\u00dfe"), c(L"OsTest Gamma");
  Stack({&c, &b, &untitled, &a});
  pump.DoEvents();

  EXPECT_EQ(windows.GetWindow(c.handle(), GW_HWNDNEXT), b.handle());
  EXPECT_EQ(windows.GetWindow(b.handle(), GW_HWNDNEXT), untitled.handle());
  EXPECT_EQ(windows.GetWindow(untitled.handle(), GW_HWNDNEXT), a.handle());
  EXPECT_EQ(windows.GetWindow(a.handle(), GW_HWNDPREV), untitled.handle());
  EXPECT_EQ(windows.GetWindow(b.handle(), GW_HWNDPREV), c.handle());

  EXPECT_EQ(windows.GetWindowTextA(a.handle(), 254), "OsTest Alpha");
  EXPECT_EQ(windows.GetWindowTextA(b.handle(), 254), "OsTest Pr\u00fcfstand \u2013 Gr\u00f6\u00dfe");
  EXPECT_EQ(windows.GetWindowTextA(untitled.handle(), 254), "");
}

// The count includes the terminator, as the real call's does: the window search's 254 reads 253 characters.
TEST_F(WindowsTest, TitleIsCutToOneCharacterLessThanTheCount) {
  TestWindow w(L"OsTest \u00c4lpha");  // 12 characters, one of them outside ASCII
  TestWindow exact(L"OsTest " + std::wstring(246, L'x') + L"Z");  // 254 characters
  TestWindow long_(std::wstring(300, L'x'));
  struct Case {
    Long window, maxCount;
    std::string expected;
  } cases[] = {
      {w.handle(), 254, "OsTest \u00c4lpha"},
      {w.handle(), 13, "OsTest \u00c4lpha"},
      {w.handle(), 12, "OsTest \u00c4lph"},
      {w.handle(), 9, "OsTest \u00c4"},
      {w.handle(), 2, "O"},
      {w.handle(), 1, ""},
      {w.handle(), 0, ""},
      {exact.handle(), 254, "OsTest " + std::string(246, 'x')},
      {exact.handle(), 255, "OsTest " + std::string(246, 'x') + "Z"},
      {long_.handle(), 254, std::string(253, 'x')},
      {0, 254, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windows.GetWindowTextA(c.window, c.maxCount), c.expected) << "maxCount " << c.maxCount;
}

TEST_F(WindowsTest, TitleCharacterWithoutAnsiFormComesBackAsTheAnsiFunctionsBestFit) {
  TestWindow w(L"\u03a9mega \u0151");
  EXPECT_EQ(windows.GetWindowTextA(w.handle(), 254), "Omega o");
}

TEST_F(WindowsTest, SetWindowPosMovesSizesAndRaisesToTopmost) {
  TestWindow w(L"OsTest Move");
  ASSERT_TRUE(windows.SetWindowPos(w.handle(), 0, 40, 50, 320, 210, SWP_NOACTIVATE | SWP_SHOWWINDOW));
  WindowRect r;
  ASSERT_TRUE(windows.GetWindowRect(w.handle(), r));
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 360);
  EXPECT_EQ(r.bottom, 260);

  EXPECT_EQ(GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_TRUE(
      windows.SetWindowPos(w.handle(), FromHwnd(HWND_TOPMOST), 70, 80, 200, 100, SWP_NOACTIVATE | SWP_SHOWWINDOW));
  EXPECT_NE(GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_TRUE(windows.GetWindowRect(w.handle(), r));
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.bottom, 180);
}

// Put back behind the host's window, as a program is when its function ends: right behind that window,
// and no longer above every other. (Wine leaves a window that was topmost above the others where Windows
// puts it behind the given one; that order is Wine's own, so it is checked only for a window that was not.)
TEST_F(WindowsTest, SetWindowPosPutsAWindowRightBehindTheOneGiven) {
  TestWindow above(L"OsTest Above"), host(L"OsTest Host"), program(L"OsTest Program");
  // The window last made comes up active, and Wine raises the active window again when the display's focus
  // event arrives: the one on top keeps the focus instead.
  SetForegroundWindow(above.hwnd);
  ASSERT_TRUE(PumpUntil(pump, [&] { return GetForegroundWindow() == above.hwnd; }));
  Stack({&program, &above, &host});
  pump.DoEvents();
  ASSERT_TRUE(windows.SetWindowPos(program.handle(), host.handle(), 30, 40, 300, 200, SWP_NOACTIVATE));
  pump.DoEvents();
  EXPECT_EQ(windows.GetWindow(above.handle(), GW_HWNDNEXT), host.handle());
  EXPECT_EQ(windows.GetWindow(host.handle(), GW_HWNDNEXT), program.handle());
  WindowRect r;
  ASSERT_TRUE(windows.GetWindowRect(program.handle(), r));
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);

  ASSERT_TRUE(windows.SetWindowPos(program.handle(), FromHwnd(HWND_TOPMOST), 10, 20, 300, 200, SWP_NOACTIVATE));
  ASSERT_NE(GetWindowLongW(program.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_TRUE(windows.SetWindowPos(program.handle(), host.handle(), 30, 40, 300, 200, SWP_NOACTIVATE));
  EXPECT_EQ(GetWindowLongW(program.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(WindowsTest, CallsOnAWindowThatIsGoneFail) {
  Long gone;
  {
    TestWindow w(L"OsTest Gone");
    gone = w.handle();
    EXPECT_TRUE(windows.IsWindow(gone));
  }
  WindowRect r{1, 2, 3, 4};
  EXPECT_FALSE(windows.IsWindow(gone));
  EXPECT_FALSE(windows.IsWindow(0));
  EXPECT_FALSE(windows.GetWindowRect(gone, r));
  EXPECT_FALSE(windows.SetWindowPos(gone, 0, 0, 0, 10, 10, SWP_NOACTIVATE));
  EXPECT_FALSE(windows.PostMessageA(gone, WM_APP, 0, 0));
  EXPECT_EQ(windows.GetWindow(gone, GW_HWNDNEXT), 0);
  EXPECT_EQ(windows.GetWindowTextA(gone, 254), "");
}

TEST_F(WindowsTest, ActivatesBringsForwardAndRestoresAMinimizedWindow) {
  TestWindow a(L"OsTest Active A"), b(L"OsTest Active B");
  EXPECT_TRUE(windows.SetForegroundWindow(a.handle()));
  pump.DoEvents();
  EXPECT_EQ(GetForegroundWindow(), a.hwnd);
  EXPECT_EQ(windows.GetForegroundWindow(), a.handle());
  EXPECT_EQ(windows.GetActiveWindow(), a.handle());
  EXPECT_EQ(windows.SetActiveWindow(b.handle()), a.handle());
  EXPECT_EQ(windows.GetActiveWindow(), b.handle());

  ShowWindow(a.hwnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(a.hwnd));
  EXPECT_TRUE(windows.OpenIcon(a.handle()));
  EXPECT_FALSE(IsIconic(a.hwnd));
}

TEST_F(WindowsTest, PostedMessageArrivesWithItsParametersWidenedAsA32BitCallerPassesThem) {
  TestWindow w(L"OsTest Post");
  ASSERT_TRUE(windows.PostMessageA(w.handle(), WM_APP + 5, -1, -2));
  pump.DoEvents();
  ASSERT_EQ(w.received.size(), 1u);
  EXPECT_EQ(w.received[0].message, static_cast<UINT>(WM_APP + 5));
  EXPECT_EQ(w.received[0].wParam, static_cast<WPARAM>(0xFFFFFFFFu));
  EXPECT_EQ(w.received[0].lParam, static_cast<LPARAM>(-2));
}

TEST_F(WindowsTest, CloseMessageEndsTheWindow) {
  TestWindow w(L"OsTest Close");
  const Long handle = w.handle();
  ASSERT_TRUE(windows.PostMessageA(handle, WM_CLOSE, 0, 0));
  EXPECT_TRUE(PumpUntil(pump, [&] { return !windows.IsWindow(handle); }));
}

}  // namespace
}  // namespace ovrelt::win::test
