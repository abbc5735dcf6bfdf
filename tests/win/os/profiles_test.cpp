// The profile port reading files written by the test, in the ANSI code page, from a folder whose name
// is outside ASCII.
#include <gtest/gtest.h>

#include "backends/win32/com_support.h"
#include "os_fixture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

// Code page 1252 bytes: "Gr\xF6\xDFe" is Größe.
constexpr char kProfile[] =
    "[Machine_Function_3]\r\n"
    "Program = notepad.exe \r\n"
    "Quoted=\"q v\"\r\n"
    "Umlaut=Gr\xF6\xDF"
    "e\r\n"
    "Hex=0x1F\r\n"
    "Neg=-1\r\n"
    "Text=abc\r\n"
    "Empty=\r\n"
    "Long=%LONG%\r\n"
    "[Gr\xF6\xDF"
    "e]\r\n"
    "K=v\r\n";

// The profile is written once for the whole suite and only read by the tests, so their order does
// not matter.
class ProfilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test runs at the same time out of each other's folder.
    std::wstring dir = std::wstring(temp) + L"ovrelt-os-test-Pr\u00fcf-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring file = dir + L"\\Functions.dat";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string content = kProfile;
    // 300 characters are more than the largest size asked for below, 255, so the value has to be
    // cut.
    content.replace(content.find("%LONG%"), 6, std::string(300, 'x'));
    DWORD written = 0;
    // The bytes go out unconverted, so the file really is in code page 1252 while the test's other
    // strings are UTF-8.
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    folder_ = Narrow(dir);
    file_ = Narrow(file);
  }
  static void TearDownTestSuite() {
    // The file goes first, because RemoveDirectoryW removes only an empty folder.
    DeleteFileW(Widen(file_).c_str());
    RemoveDirectoryW(Widen(folder_).c_str());
  }

  TestPlatform platform;
  ProfileReader& profiles = platform.ports().profiles;
  // Static because the suite's set-up and tear-down run without a fixture object.
  static std::string folder_, file_;
};
std::string ProfilesTest::folder_, ProfilesTest::file_;

TEST_F(ProfilesTest, StringValuesCutToSizeMinusOneAndCounted) {
  // Trailing blanks of a default are dropped, so a missing key with this default gives an empty
  // string and the count 0, just as "dflt" followed by two blanks gives 4.
  const std::string blanks(255, ' ');
  // The size includes the terminating zero, so 10 leaves 9 characters and 255 leaves 254. Counts
  // are in ANSI characters, not UTF-8 bytes: the umlaut value counts 5 although it takes 7 bytes
  // in UTF-8, and size 4 cuts it after the third character. Section and key names match without
  // regard to case.
  struct Case {
    std::string section, key, defaultValue;
    Long size;
    std::string expected;
    Long count;
  } cases[] = {
      {"machine_function_3", "PROGRAM", blanks, 255, "notepad.exe", 11},
      {"Machine_Function_3", "Quoted", blanks, 255, "q v", 3},
      {"Machine_Function_3", "Umlaut", blanks, 255, "Gr\u00f6\u00dfe", 5},
      {"Gr\u00f6\u00dfe", "k", blanks, 255, "v", 1},
      {"Machine_Function_3", "Long", blanks, 255, std::string(254, 'x'), 254},
      {"Machine_Function_3", "Long", blanks, 10, std::string(9, 'x'), 9},
      {"Machine_Function_3", "Umlaut", blanks, 4, "Gr\u00f6", 3},
      {"Machine_Function_3", "Missing", blanks, 255, "", 0},
      {"Machine_Function_3", "Missing", "dflt  ", 255, "dflt", 4},
      {"No_Such_Section", "Program", "d\u00e9faut", 255, "d\u00e9faut", 6},
      {"Machine_Function_3", "Program", blanks, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + "/" + c.key + " size " + std::to_string(c.size));
    // The old content shows that the output is replaced even when nothing is copied, as with size
    // 0.
    std::string out = "stale";
    EXPECT_EQ(profiles.GetPrivateProfileStringA(c.section, c.key, c.defaultValue, out, c.size, file_), c.count);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(ProfilesTest, MissingFileGivesTheDefault) {
  std::string out;
  EXPECT_EQ(
      profiles.GetPrivateProfileStringA("Machine_Function_3", "Program", "none", out, 255, folder_ + "\\missing.dat"),
      4);
  EXPECT_EQ(out, "none");
  // The result is unsigned, so the default -1 comes back as 0xFFFFFFFF.
  EXPECT_EQ(profiles.GetPrivateProfileIntA("Machine_Function_3", "Hex", -1, folder_ + "\\missing.dat"), 0xFFFFFFFFu);
}

TEST_F(ProfilesTest, IntegerValuesByTheSystemsRules) {
  // A 0x prefix is read as hexadecimal, so 0x1F gives 31, and -1 wraps to 4294967295. A value that
  // does not start with a number gives 0, not the default; an empty value or a missing key gives
  // the default.
  struct Case {
    const char* key;
    Long defaultValue;
    std::uint32_t expected;
  } cases[] = {
      {"Hex", -1, 31}, {"Neg", 7, 4294967295u}, {"Text", 7, 0}, {"Empty", 7, 7}, {"Missing", -1, 4294967295u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(profiles.GetPrivateProfileIntA("Machine_Function_3", c.key, c.defaultValue, file_), c.expected) << c.key;
}

TEST_F(ProfilesTest, NamesWithoutAnsiFormAreRunTimeErrors) {
  std::string out;
  EXPECT_THROW(
      profiles.GetPrivateProfileStringA("Machine_Function_3", "Program", "", out, 255, folder_ + "\\\u03a9.dat"),
      RuntimeError);
  // Here the section name holds the character without ANSI form, and above it is the file name:
  // neither may quietly fall back to the default.
  EXPECT_THROW(profiles.GetPrivateProfileIntA("\u03a9", "Hex", -1, file_), RuntimeError);
}

}  // namespace
}  // namespace ovrelt::win::test
