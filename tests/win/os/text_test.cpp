// Text conversion in the prefix's ANSI code page (1252), and upper case in any user locale.
#include <gtest/gtest.h>

#include "backends/win32/win_text.h"
#include "src/platform/runtime_error.h"
#include "tests/support/upper_case_cases.h"

namespace ovrelt::win::test {
namespace {

TEST(TextTest, TheCodePageOfThesePrefixesIs1252) { ASSERT_EQ(GetACP(), 1252u); }

TEST(TextTest, ToAnsiGivesTheCodePagesBytes) {
  WinTextConversion text;
  struct Case {
    std::string utf8, ansi;
  } cases[] = {
      {"", ""},
      {"Step 3 ok", "Step 3 ok"},
      {"Gr\u00f6\u00dfe \u00c4\u00e9\u00ff",
       "Gr\xF6\xDF"
       "e \xC4\xE9\xFF"},
      {"\u20ac \u2013 \u201e\u201c \u0160\u0161 \u017d \u0178", "\x80 \x96 \x84\x93 \x8A\x9A \x8E \x9F"},
      {"a?b", "a?b"},
  };
  for (const Case& c : cases) EXPECT_EQ(text.ToAnsi(c.utf8), c.ansi) << c.utf8;
  EXPECT_EQ(FromAnsi("Gr\xF6\xDF"
                     "e \x80"),
            "Gr\u00f6\u00dfe \u20ac");
}

// The text may be a typed login: the error names neither the character, its code point nor its place.
TEST(TextTest, ACharacterWithoutAnsiFormFailsWithoutNamingItself) {
  WinTextConversion text;
  struct Case {
    std::string utf8, codePoint;
    bool oemHasIt;  // the OEM code page 437 has a few Greek letters
  } cases[] = {
      // Best fit would make o, L and a question mark of these: no stand-ins.
      {"Gr\u0151\u00dfe", "0151", false},
      {"\u0141odz", "0141", false},
      {"ok \u03a9", "03A9", true},
      {"x\U0001F600", "1F600", false},
  };
  for (const Case& c : cases) {
    for (bool oem : {false, true}) {
      if (oem && c.oemHasIt) continue;
      try {
        oem ? text.ToOem(c.utf8) : text.ToAnsi(c.utf8);
        ADD_FAILURE() << "no error for " << c.utf8;
      } catch (const RuntimeError& e) {
        // The simulated panel reports the same number, description and source.
        EXPECT_EQ(e.number, 5);
        EXPECT_EQ(e.description, oem ? "Text has a character with no form in the OEM code page 437"
                                     : "Text has a character with no form in the ANSI code page 1252");
        EXPECT_EQ(e.source, "");
        EXPECT_EQ(e.description.find(c.codePoint), std::string::npos) << e.description;
        EXPECT_EQ(e.description.find("position"), std::string::npos) << e.description;
        for (unsigned char ch : e.description) EXPECT_LT(ch, 0x80) << e.description;
      }
    }
  }
}

TEST(TextTest, OemFormIsTheOemCodePagesByte) {
  WinTextConversion text;
  // The prefix's OEM code page is 437: a-umlaut is 0x84 there, 0xE4 in the ANSI code page 1252.
  ASSERT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(text.ToOem("\u00e4"), "\x84");
  EXPECT_EQ(text.ToAnsi("\u00e4"), "\xE4");
  EXPECT_EQ(text.ToOem("Pass-1"), "Pass-1");
}

TEST(TextTest, UpperCaseByTheSystemsTables) {
  WinTextConversion text;
  for (const auto& c : testsupport::kUpperCaseCases) EXPECT_EQ(text.UpperCase(c.in), c.out) << c.what;
}

// Run in a process of its own under a Turkish user locale (the test's environment gives Wine one): there
// the user's rules make "i" a dotted capital, and titles must still compare as everywhere else.
TEST(TurkishUser, UpperCaseIsTheSameAsInEveryOtherLocale) {
  ASSERT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())), LANG_TURKISH) << "the test needs a Turkish user";
  WinTextConversion text;
  for (const auto& c : testsupport::kUpperCaseCases) EXPECT_EQ(text.UpperCase(c.in), c.out) << c.what;
  EXPECT_EQ(text.UpperCase("Editor"), text.UpperCase("EDITOR"));
  EXPECT_EQ(text.UpperCase("DCWindow"), "DCWINDOW");
}

}  // namespace
}  // namespace ovrelt::win::test
