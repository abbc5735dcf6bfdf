// The keyboard port typing into a real EDIT control of this process and reading lock keys.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "os_fixture.h"

namespace ovrelt::win::test {
namespace {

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

}  // namespace
}  // namespace ovrelt::win::test
