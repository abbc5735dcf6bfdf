// Text conversion in the prefix's ANSI code page (1252) and the system's upper-case mapping.
#include <gtest/gtest.h>

#include "backends/win32/win_text.h"
#include "src/platform/runtime_error.h"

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
        EXPECT_NE(e.description.find(oem ? "OEM code page" : "ANSI code page"), std::string::npos) << e.description;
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
  struct Case {
    std::string in, out;
  } cases[] = {
      {"step 3 ok", "STEP 3 OK"},
      {"gr\u00f6\u00dfe \u00e4\u00e9\u00fe\u00ff", "GR\u00d6\u00dfE \u00c4\u00c9\u00de\u0178"},  // Latin-1
      {"p\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
       "P\u0158\u00cdLI\u0160 \u017dLU\u0164OU\u010cK\u00dd K\u016e\u0147"},        // Czech
      {"\u0131\u015f\u011f\u00fc\u00e7\u00f6", "I\u015e\u011e\u00dc\u00c7\u00d6"},  // Turkish
      {"\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03c3\u03bf\u03c6\u03cc\u03c2",
       "\u039a\u0391\u039b\u0397\u039c\u0388\u03a1\u0391 \u03a3\u039f\u03a6\u038c\u03a3"},  // Greek
      {"\u0441\u044a\u0435\u0448\u044c \u0435\u0449\u0451",
       "\u0421\u042a\u0415\u0428\u042c \u0415\u0429\u0401"},  // Cyrillic
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text.UpperCase(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ovrelt::win::test
