// Every conversion for the ANSI and OEM functions under the code pages a system may use: Western (1252),
// Central European (1250) and UTF-8 (65001), each passed to the port in place of this prefix's own.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "backends/win32/com_support.h"
#include "backends/win32/win_panel.h"
#include "backends/win32/win_parts.h"
#include "backends/win32/win_text.h"
#include "os_fixture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

constexpr UINT kCodePages[] = {1252, 1250, CP_UTF8};

bool IsUtf(UINT cp) { return cp == CP_UTF8 || cp == CP_UTF7 || (cp == CP_ACP && GetACP() == CP_UTF8); }

// The conversion functions with the argument rules Windows has for UTF-8 and UTF-7 (Wine is lenient):
// flags 0 or the one for invalid input only, and no default character.
int WINAPI StrictWideToMultiByte(UINT cp, DWORD flags, LPCWCH wide, int length, LPSTR out, int size, LPCCH defaultChar,
                                 LPBOOL usedDefault) {
  if (IsUtf(cp)) {
    if (flags & ~static_cast<DWORD>(cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (defaultChar || usedDefault) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return WideCharToMultiByte(cp, flags, wide, length, out, size, defaultChar, usedDefault);
}

int WINAPI StrictMultiByteToWide(UINT cp, DWORD flags, LPCCH text, int length, LPWSTR out, int size) {
  if (IsUtf(cp) && (flags & ~static_cast<DWORD>(cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return MultiByteToWideChar(cp, flags, text, length, out, size);
}

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemConversions();
    SystemConversions() = ConversionFunctions{StrictWideToMultiByte, StrictMultiByteToWide};
  }
  void TearDown() override { SystemConversions() = saved_; }
  ConversionFunctions saved_;
};

struct Conversion {
  const char* what;
  std::string utf8;
  // The bytes in 1252, 1250 and 65001; none: the text has no exact form there.
  std::optional<std::string> bytes[3];
  std::string lossy1252;  // what is shown in 1252 (a '?' for each UTF-16 unit without a form)
};

const Conversion kConversions[] = {
    {"a login in ASCII", "Pass-1", {"Pass-1", "Pass-1", "Pass-1"}, "Pass-1"},
    {"German", "Gr\u00f6\u00dfe", {"Gr\xF6\xDF" "e", "Gr\xF6\xDF" "e", "Gr\xC3\xB6\xC3\x9F" "e"}, "Gr\xF6\xDF" "e"},
    {"Polish", "\u0141\u00f3d\u017a", {std::nullopt, "\xA3\xF3" "d\x9F", "\xC5\x81\xC3\xB3" "d\xC5\xBA"}, "?\xF3" "d?"},
    // Best fit would make an o of it in 1252: no stand-ins.
    {"Hungarian", "\u0151", {std::nullopt, "\xF5", "\xC5\x91"}, "?"},
    {"the euro sign", "\u20ac", {"\x80", "\x80", "\xE2\x82\xAC"}, "\x80"},
    {"Greek", "\u03a9", {std::nullopt, std::nullopt, "\xCE\xA9"}, "?"},
    {"outside the basic plane", "\U0001F600", {std::nullopt, std::nullopt, "\xF0\x9F\x98\x80"}, "??"},
};

TEST_F(CodePageTest, ConversionsExactLossyAndBack) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < std::size(kCodePages); ++i) {
      const UINT cp = kCodePages[i];
      SCOPED_TRACE(cp);
      if (c.bytes[i]) {
        EXPECT_EQ(ToCodePage(cp, c.utf8), *c.bytes[i]);
        EXPECT_EQ(ToCodePageLossy(cp, c.utf8), *c.bytes[i]);
        EXPECT_EQ(FromCodePage(cp, c.bytes[i]->data(), static_cast<int>(c.bytes[i]->size())), c.utf8);
      } else {
        EXPECT_THROW(ToCodePage(cp, c.utf8), RuntimeError);
      }
    }
    EXPECT_EQ(ToCodePageLossy(1252, c.utf8), c.lossy1252);
  }
}

// The login's keystroke text: the ANSI form for its keys, the OEM form for their scan codes.
TEST_F(CodePageTest, TheLoginTextInEachCodePage) {
  for (size_t i = 0; i < std::size(kCodePages); ++i) {
    SCOPED_TRACE(kCodePages[i]);
    WinTextConversion text({kCodePages[i], kCodePages[i]});
    for (const Conversion& c : kConversions) {
      SCOPED_TRACE(c.what);
      if (c.bytes[i]) {
        EXPECT_EQ(text.ToAnsi(c.utf8), *c.bytes[i]);
        EXPECT_EQ(text.ToOem(c.utf8), *c.bytes[i]);
      } else {
        EXPECT_THROW(text.ToAnsi(c.utf8), RuntimeError);
        EXPECT_THROW(text.ToOem(c.utf8), RuntimeError);
      }
    }
  }
}

// No system runs on UTF-7, but the conversions take it, with its arguments by UTF-8's rules: every text has
// a form there, and comes back whole.
TEST_F(CodePageTest, Utf7TakesTheArgumentsUtf8Takes) {
  const struct {
    const char* what;
    std::string utf8, utf7;
  } cases[] = {
      {"a login in ASCII", "Pass-1", "Pass-1"},
      {"German", "Gr\u00f6\u00dfe", "Gr+APYA3w-e"},
      {"Polish", "\u0141\u00f3d\u017a", "+AUEA8w-d+AXo-"},
      {"the euro sign", "\u20ac", "+IKw-"},
      {"outside the basic plane", "\U0001F600", "+2D3eAA-"},
  };
  // A refused conversion shows as a text, so that every call of every case is seen.
  auto exact = [](const std::function<std::string()>& convert) {
    try {
      return convert();
    } catch (const RuntimeError& e) {
      return "refused: " + e.description;
    }
  };
  WinTextConversion text({CP_UTF7, CP_UTF7});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exact([&] { return ToCodePage(CP_UTF7, c.utf8); }), c.utf7);
    EXPECT_EQ(ToCodePageLossy(CP_UTF7, c.utf8), c.utf7);
    EXPECT_EQ(FromCodePage(CP_UTF7, c.utf7.data(), static_cast<int>(c.utf7.size())), c.utf8);
    EXPECT_EQ(exact([&] { return text.ToAnsi(c.utf8); }), c.utf7);
    EXPECT_EQ(exact([&] { return text.ToOem(c.utf8); }), c.utf7);
  }
}

// The real functions take the prefix's own code page, so the texts that pass them here are those that read
// the same in every code page of the table.
TEST_F(CodePageTest, ProfileReadsInEachCodePage) {
  const std::string file = ProgramFolder() + "code_page_test.ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "[MaterialChange]\r\nM1_Function_1 = notepad.exe\r\nWaitTime=250\r\n";
  }
  for (UINT cp : kCodePages) {
    SCOPED_TRACE(cp);
    WinProfiles profiles(cp);
    std::string value;
    EXPECT_EQ(profiles.GetPrivateProfileStringA("MaterialChange", "M1_Function_1", "none", value, 255, file), 11);
    EXPECT_EQ(value, "notepad.exe");
    EXPECT_EQ(profiles.GetPrivateProfileStringA("MaterialChange", "Missing", "none  ", value, 255, file), 4);
    EXPECT_EQ(value, "none");
    EXPECT_EQ(profiles.GetPrivateProfileIntA("MaterialChange", "WaitTime", 0, file), 250u);
  }
  DeleteFileW(Widen(file).c_str());
}

TEST_F(CodePageTest, AProgramStartsInEachCodePage) {
  constexpr DWORD kExitCode = 7;
  for (UINT cp : kCodePages) {
    SCOPED_TRACE(cp);
    WinProcesses processes(cp);
    ProcessInformation info{};
    ASSERT_TRUE(processes.CreateProcessA("cmd.exe /c exit 7", false, 0, StartupInfo{}, info));
    EXPECT_EQ(processes.WaitForSingleObject(info.hProcess, 10000), static_cast<Long>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(ToHandle(info.hProcess), &code));
    EXPECT_EQ(code, kExitCode) << "the command line arrived whole";
    processes.CloseHandle(info.hProcess);
    processes.CloseHandle(info.hThread);
  }
}

std::wstring g_boxText;
bool g_boxSeen = false;
int g_boxTicks = 0;

BOOL CALLBACK BoxText(HWND child, LPARAM) {
  wchar_t cls[16] = {}, text[256] = {};
  GetClassNameW(child, cls, 16);
  GetWindowTextW(child, text, 256);
  if (lstrcmpiW(cls, L"Static") == 0 && text[0]) g_boxText = text;
  return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (lstrcmpW(cls, L"#32770") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Run by the box's own modal loop: reads the box and answers it.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) {
    if (++g_boxTicks > 200) KillTimer(nullptr, timer);  // the box never came: fail, do not hang
    return;
  }
  KillTimer(nullptr, timer);
  g_boxSeen = true;
  EnumChildWindows(box, BoxText, 0);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(CodePageTest, AMessageBoxShowsItsTextInEachCodePage) {
  for (UINT cp : kCodePages) {
    SCOPED_TRACE(cp);
    WinMessageBoxes boxes("Code page test", cp);
    g_boxText.clear(), g_boxSeen = false, g_boxTicks = 0;
    SetTimer(nullptr, 0, 50, AnswerBox);
    boxes.MsgBox("No item found: M1_Function_3");
    ASSERT_TRUE(g_boxSeen);
    EXPECT_EQ(g_boxText, L"No item found: M1_Function_3");
  }
}

class NoLanguages : public LanguageSelector {
 public:
  std::string LookupText(const std::string&) override { return {}; }
};

// The control's own font measures the step text: its face and the text reach the real functions.
TEST_F(CodePageTest, TextWidthsInEachCodePage) {
  NoLanguages languages;
  auto widthIn = [&](UINT cp) {
    WinPanel panel(GetModuleHandleW(nullptr), languages, cp);
    UserControlSurface& surface = panel.Surface();
    surface.Font().SetName("Arial");
    surface.Font().SetSize(14);
    return surface.TextWidth("3: Change the die and confirm with OK");
  };
  const Single system = widthIn(CP_ACP);
  ASSERT_GT(system, 0);
  for (UINT cp : kCodePages) EXPECT_EQ(widthIn(cp), system) << cp;
}

}  // namespace
}  // namespace ovrelt::win::test
