// The desktop ports (windows, processes, keystrokes, message boxes) on real windows, programs and keys of
// this machine.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "backends/win32/com_support.h"
#include "backends/win32/win_os_ports.h"
#include "os_fixture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

// The window port on real top-level windows of this process.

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
  TestWindow w(L"OsTest \u00c4lpha");                             // 12 characters, one of them outside ASCII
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

// The process port starting a real window program with a start-up position and size.

class ProcessesTest : public ::testing::Test {
 protected:
  std::string Command(const std::string& title) {
    std::string line = "\"";
    line.append(ProgramFolder()).append("os_test_window.exe\" ").append(title);
    return line;
  }
  HWND WaitForWindow(const std::string& title) {
    HWND found = nullptr;
    PumpUntil(pump, [&] { return (found = FindWindowW(nullptr, Widen(title).c_str())) != nullptr; });
    return found;
  }
  // Closes the program's window and waits, as the control does, until the process has ended.
  Long CloseAndWait(HWND window, const ProcessInformation& info) {
    platform.ports().windows.PostMessageA(FromHwnd(window), WM_CLOSE, 0, 0);
    Long result = WAIT_TIMEOUT;
    for (int i = 0; i < 100 && result == static_cast<Long>(WAIT_TIMEOUT); ++i) {
      result = processes.WaitForSingleObject(info.hProcess, 100);
      pump.DoEvents();
    }
    return result;
  }
  TestPlatform platform;
  ProcessLauncher& processes = platform.ports().processes;
  MessagePump& pump = platform.ports().pump;
};

TEST_F(ProcessesTest, StartupPositionAndSizeReachTheProgramsWindow) {
  struct Case {
    const char* title;
    Long flags;
    bool sized;
  } cases[] = {
      {"OsChild-PositionAndSize", STARTF_USEPOSITION | STARTF_USESIZE, true},
      {"OsChild-PositionOnly", STARTF_USEPOSITION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartupInfo startup;
    startup.cb = 68;
    startup.dwX = 120;
    startup.dwY = 90;
    startup.dwXSize = c.sized ? 333 : 0;
    startup.dwYSize = c.sized ? 222 : 0;
    startup.dwFlags = c.flags;
    ProcessInformation info;
    ASSERT_TRUE(processes.CreateProcessA(Command(c.title), true, NORMAL_PRIORITY_CLASS, startup, info));
    EXPECT_NE(info.hProcess, 0);
    EXPECT_NE(info.hThread, 0);
    EXPECT_NE(info.dwProcessId, 0);
    HWND window = WaitForWindow(c.title);
    ASSERT_NE(window, nullptr);

    WindowRect r;
    ASSERT_TRUE(platform.ports().windows.GetWindowRect(FromHwnd(window), r));
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    if (c.sized) {
      EXPECT_EQ(r.right - r.left, 333);
      EXPECT_EQ(r.bottom - r.top, 222);
    }
    // Still running: the wait ends by its time-out.
    EXPECT_EQ(processes.WaitForSingleObject(info.hProcess, 100), 258);
    EXPECT_EQ(CloseAndWait(window, info), static_cast<Long>(WAIT_OBJECT_0));
    EXPECT_TRUE(processes.CloseHandle(info.hProcess));
    EXPECT_TRUE(processes.CloseHandle(info.hThread));
  }
}

TEST_F(ProcessesTest, CommandLineReachesTheProgramInTheAnsiCodePage) {
  const std::string title = "OsChild-Gr\u00f6\u00dfe-\u20ac";
  StartupInfo startup;
  ProcessInformation info;
  ASSERT_TRUE(processes.CreateProcessA(Command(title), true, NORMAL_PRIORITY_CLASS, startup, info));
  HWND window = WaitForWindow(title);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(platform.ports().windows.GetWindowTextA(FromHwnd(window), 254), title);
  EXPECT_EQ(CloseAndWait(window, info), static_cast<Long>(WAIT_OBJECT_0));
  processes.CloseHandle(info.hProcess);
  processes.CloseHandle(info.hThread);
}

TEST_F(ProcessesTest, AProgramThatCannotStartFailsWithoutHandles) {
  StartupInfo startup;
  ProcessInformation info;
  EXPECT_FALSE(processes.CreateProcessA("\"Z:\\no\\such\\program.exe\" x", true, NORMAL_PRIORITY_CLASS, startup, info));
  EXPECT_EQ(info.hProcess, 0);
  EXPECT_EQ(info.hThread, 0);
  EXPECT_FALSE(processes.CloseHandle(0));
}

TEST_F(ProcessesTest, ACommandLineWithoutAnsiFormIsARunTimeError) {
  StartupInfo startup;
  ProcessInformation info;
  EXPECT_THROW(processes.CreateProcessA(Command("OsChild-\u03a9"), true, NORMAL_PRIORITY_CLASS, startup, info),
               RuntimeError);
}

// The keyboard port typing into a real EDIT control of this process and reading lock keys.

constexpr std::uint8_t kShiftVk = 16, kShiftScan = 42;
constexpr Long kCapsLock = 20;
constexpr std::uint8_t kCapsScan = 58;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window.hwnd, nullptr);
    edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 300, 30, window.hwnd, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SetForegroundWindow(window.hwnd);
    SetFocus(edit);
    pump.DoEvents();
    ASSERT_EQ(GetFocus(), edit);
  }
  std::wstring EditText() {
    wchar_t text[256] = {};
    SendMessageW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Presses and releases the key that types `c`, with Shift when the layout asks for it.
  void Type(char c) {
    const Integer vk = keyboard.VkKeyScanA(c);
    const auto scan = static_cast<std::uint8_t>(keyboard.OemKeyScan(static_cast<unsigned char>(c)) & 0xFFFF);
    const bool shift = (vk & 0x100) != 0;
    if (shift) keyboard.keybd_event(kShiftVk, kShiftScan, 0, 0);
    keyboard.keybd_event(static_cast<std::uint8_t>(vk & 0xFF), scan, 0, 0);
    keyboard.keybd_event(static_cast<std::uint8_t>(vk & 0xFF), scan, KEYEVENTF_KEYUP, 0);
    if (shift) keyboard.keybd_event(kShiftVk, kShiftScan, KEYEVENTF_KEYUP, 0);
  }

  // The key messages the edit receives: which key, its scan code and whether it went up.
  struct KeyMessage {
    UINT message;
    WPARAM vk;
    unsigned scan;
    bool up;
    bool operator==(const KeyMessage&) const = default;
    friend void PrintTo(const KeyMessage& k, std::ostream* os) {
      *os << (k.message == WM_KEYDOWN ? "down" : "up") << " vk " << k.vk << " scan " << k.scan
          << (k.up ? " up-flag" : "");
    }
  };
  static std::vector<KeyMessage>& Seen() {
    static std::vector<KeyMessage> seen;
    return seen;
  }
  static LRESULT CALLBACK Recording(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN || m == WM_KEYUP)
      Seen().push_back({m, w, static_cast<unsigned>((l >> 16) & 0xFF), (static_cast<DWORD>(l) & 0x80000000u) != 0});
    return CallWindowProcW(editProc_, h, m, w, l);
  }
  void RecordKeys() {
    Seen().clear();
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyboardTest::Recording)));
  }
  static inline WNDPROC editProc_ = nullptr;

  TestPlatform platform;
  KeyboardInput& keyboard = platform.ports().keyboard;
  MessagePump& pump = platform.ports().pump;
  TestWindow window{L"OsTest Keyboard", 100, 100, 400, 120};
  HWND edit = nullptr;
};

TEST_F(KeyboardTest, LayoutLookupsOfTheUsKeyboard) {
  struct Case {
    char c;
    Integer vk;
    Long scan;
  } cases[] = {{'a', 0x41, 0x1E}, {'A', 0x141, 0x1001E}, {'-', 0xBD, 0x0C}, {'1', 0x31, 0x02}, {'!', 0x131, 0x10002}};
  for (const Case& c : cases) {
    EXPECT_EQ(keyboard.VkKeyScanA(c.c), c.vk) << c.c;
    EXPECT_EQ(keyboard.OemKeyScan(static_cast<unsigned char>(c.c)), c.scan) << c.c;
  }
}

TEST_F(KeyboardTest, SynthesizedKeysTypeIntoTheFocusedEdit) {
  ASSERT_EQ(keyboard.GetKeyState(kCapsLock) & 1, 0) << "Caps Lock is on before the test";
  for (char c : std::string("aA-z!")) Type(c);
  EXPECT_TRUE(PumpUntil(pump, [&] { return EditText().size() >= 5; }));
  EXPECT_EQ(EditText(), L"aA-z!");
}

// The scan code and the key-up flag reach the window: a program that reads them (a remote connection
// forwards scan codes) sees the key the control meant.
TEST_F(KeyboardTest, KeyMessagesCarryTheScanCodeGivenAndTheKeyUpFlag) {
  RecordKeys();
  struct Key {
    std::uint8_t vk, scan;
  } keys[] = {{'A', 0x1E}, {VK_TAB, 15}, {VK_SUBTRACT, 74}};
  std::vector<KeyMessage> expected;
  for (const Key& k : keys) {
    keyboard.keybd_event(k.vk, k.scan, 0, 0);
    keyboard.keybd_event(k.vk, k.scan, KEYEVENTF_KEYUP, 0);
    expected.push_back({WM_KEYDOWN, k.vk, k.scan, false});
    expected.push_back({WM_KEYUP, k.vk, k.scan, true});
  }
  EXPECT_TRUE(PumpUntil(pump, [&] { return Seen().size() >= expected.size(); }));
  EXPECT_EQ(Seen(), expected);
}

TEST_F(KeyboardTest, LockKeyTogglesAndAHeldKeyShowsTheHighBit) {
  // Toggled and not held reads exactly 1, which is what the control looks for before it switches a
  // lock key off. (Wine releases a lock key at once, so its held state cannot be produced here.)
  const Integer before = keyboard.GetKeyState(kCapsLock) & 1;
  auto pressCaps = [&] {
    keyboard.keybd_event(kCapsLock, kCapsScan, 0, 0);
    keyboard.keybd_event(kCapsLock, kCapsScan, KEYEVENTF_KEYUP, 0);
  };
  pressCaps();
  EXPECT_TRUE(PumpUntil(pump, [&] { return keyboard.GetKeyState(kCapsLock) == (before ^ 1); }));
  pressCaps();
  EXPECT_TRUE(PumpUntil(pump, [&] { return keyboard.GetKeyState(kCapsLock) == before; }));

  // Held down: the high bit makes the 16-bit value negative.
  keyboard.keybd_event(kShiftVk, kShiftScan, 0, 0);
  EXPECT_TRUE(PumpUntil(pump, [&] { return keyboard.GetKeyState(kShiftVk) < 0; }));
  keyboard.keybd_event(kShiftVk, kShiftScan, KEYEVENTF_KEYUP, 0);
  EXPECT_TRUE(PumpUntil(pump, [&] { return keyboard.GetKeyState(kShiftVk) >= 0; }));
}

// The message box port: a timer of this thread, run by the box's own modal loop, finds the box by its
// owner, reads it and answers it with OK.

struct SeenBox {
  bool found = false;
  std::wstring caption, text;
  std::vector<int> buttonIds;
  bool ownerEnabled = true;
};

HWND g_expectedOwner = nullptr;
SeenBox g_seen;
int g_ticks = 0;

BOOL CALLBACK CollectChild(HWND child, LPARAM) {
  wchar_t cls[64] = {}, text[512] = {};
  GetClassNameW(child, cls, 64);
  GetWindowTextW(child, text, 512);
  if (lstrcmpiW(cls, L"Static") == 0 && text[0]) g_seen.text = text;
  if (lstrcmpiW(cls, L"Button") == 0 && IsWindowVisible(child)) g_seen.buttonIds.push_back(GetDlgCtrlID(child));
  return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM result) {
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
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
    if (g_ticks > 200) KillTimer(nullptr, timer);  // the box never came: let the test fail, not hang
    return;
  }
  KillTimer(nullptr, timer);
  g_seen.found = true;
  wchar_t caption[256] = {};
  GetWindowTextW(box, caption, 256);
  g_seen.caption = caption;
  EnumChildWindows(box, CollectChild, 0);
  if (g_expectedOwner) g_seen.ownerEnabled = IsWindowEnabled(g_expectedOwner) != FALSE;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

class MessageBoxTest : public ::testing::Test {
 protected:
  SeenBox Show(HWND owner, const std::string& text) {
    g_expectedOwner = owner;
    g_seen = SeenBox{};
    g_ticks = 0;
    SetTimer(nullptr, 0, 50, AnswerBox);
    platform.ports().messageBoxes.MsgBox(text);
    return g_seen;
  }
  // Names its window as the panel names the host's, and counts how often it was asked.
  struct NamedOwner : MessageOwnerSource {
    explicit NamedOwner(HWND w) : window(w) {}
    HWND window;
    mutable int asked = 0;
    HWND MessageOwner() const override {
      ++asked;
      return window;
    }
  };
  TestPlatform platform;
  TestWindow owner{L"OsTest Box Owner"};
  NamedOwner named{owner.hwnd};
};

TEST_F(MessageBoxTest, OwnedBoxShowsTheTextWithOnlyOkAndTheApplicationsName) {
  EXPECT_EQ(platform.win.SetMessageBoxOwner(&named), nullptr);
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
  platform.win.SetMessageBoxOwner(&named);
  EXPECT_EQ(platform.win.SetMessageBoxOwner(nullptr), &named);
  SeenBox seen = Show(nullptr, "No item found: M1_Function_3");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"No item found: M1_Function_3");
  EXPECT_EQ(seen.buttonIds, std::vector<int>{IDOK});
}

TEST_F(MessageBoxTest, CharactersWithoutAnsiFormAreShownAsQuestionMarksRatherThanLosingTheMessage) {
  platform.win.SetMessageBoxOwner(&named);
  SeenBox seen = Show(owner.hwnd, "Picture '\u03a9.gif' can not be loaded !");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"Picture '?.gif' can not be loaded !");
}

// Every call of the control names its owner; only a box asks who that is, so that the window it is modal
// to is the one of the moment the box appears.
TEST_F(MessageBoxTest, TheOwnerIsAskedForWhenABoxIsShownAndOnlyThen) {
  named.window = nullptr;
  platform.win.SetMessageBoxOwner(&named);
  EXPECT_EQ(named.asked, 0);
  named.window = owner.hwnd;
  SeenBox seen = Show(owner.hwnd, "No item found: M1_Function_3");
  ASSERT_TRUE(seen.found) << "owned by the window named when the box came";
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_EQ(named.asked, 1);
}

}  // namespace
}  // namespace ovrelt::win::test
