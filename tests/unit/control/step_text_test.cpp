/*
 * Checks how SchrittTextAnzeigen spreads a step text over two lines by measuring it against the
 * width of the text area. A text that fits, or that has no space to break at, goes into one
 * centred line; otherwise the text is tried at its spaces from the last one backwards. Counting
 * the traced measurements pins down the search as well as its result.
 */
#include <gtest/gtest.h>

#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

// The fixed-pitch metric at the 22-point font makes every character 264 twips wide; the area holds ten.
constexpr Single kTenCharacters = 2640;

struct StepTextCase {
  const char* text;
  const char* line1;
  const char* line2;
  std::size_t measurements;
};

TEST(SchrittTextAnzeigen, BreaksAtTheLastSpaceThatMakesTheFirstLineFit) {
  // In "aaaaa bbbbb ccccc" the whole text (17 characters) and "aaaaa bbbbb" (11) are too wide and
  // "aaaaa" fits: three measurements. Of two adjacent spaces the last is tried first, which leaves
  // one at the end of "aaaaa bb ". If even the first word is too wide, as with 13 characters, it
  // is still split off.
  const StepTextCase cases[] = {
      {"", "", "", 1},
      {"fits", "fits", "", 1},
      {"  fits  ", "fits", "", 1},
      {"aaaa bbbbb", "aaaa bbbbb", "", 1},  // exactly as wide as the area: it fits
      {"aaaaa bbbbb ccccc", "aaaaa", "bbbbb ccccc", 3},
      {"aaaaa bb  ccccc", "aaaaa bb ", "ccccc", 2},
      {"aaaaaaaa bb  cc", "aaaaaaaa", "bb  cc", 4},
      {"aaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaa", "", 1},
      {"aaaaaaa  bbbbbbb", "aaaaaaa ", "bbbbbbb", 2},
      {"aaaaaaaaaaaaa bb", "aaaaaaaaaaaaa", "bb", 2},
  };
  for (const auto& c : cases) {
    testing::ControlFixture f;
    auto& box = f.panel->pictureBox("SchrittTextPic");
    box.width = kTenCharacters;
    // Leftover text shows that a single-line result also clears the second line.
    f.panel->textLine(2).text = "old";
    std::size_t mark = f.world.trace.Mark();
    f.control->SchrittTextAnzeigen(c.text);
    auto& one = f.panel->textLine(1);
    auto& two = f.panel->textLine(2);
    EXPECT_EQ(one.text, c.line1) << c.text;
    EXPECT_EQ(two.text, c.line2) << c.text;
    EXPECT_EQ(f.world.trace.Count("textWidth", mark), c.measurements) << c.text;
    if (std::string(c.line2).empty()) {
      EXPECT_EQ(one.top, (box.height - one.height) / 2) << c.text;
      EXPECT_EQ(two.visible, False) << c.text;
    } else {
      EXPECT_EQ(one.top, 0) << c.text;
      EXPECT_EQ(two.visible, True) << c.text;
    }
    EXPECT_TRUE(f.world.host.reports().empty());
  }
}

// A text far longer than two lines shows the same, at a cost bounded by what two lines can hold.
TEST(SchrittTextAnzeigen, AHugeTextShowsAsItsStartWouldAndCostsBoundedMeasurements) {
  std::string words;
  // Gives 20000 words of six characters. Two of them with their space need 13, so only "w10000"
  // fits on the first line.
  for (int i = 0; i < 20000; ++i) words += (i ? " w" : "w") + std::to_string(10000 + i);
  const std::string hugeWord(100000, 'x');
  struct Case {
    std::string text, line1, line2Start;
  };
  const Case cases[] = {
      {words, "w10000", "w10001 w10002 w10003"},
      {hugeWord + "   tail of it", hugeWord.substr(0, 100), "tail of it"},
      {hugeWord, hugeWord.substr(0, 100), ""},
  };
  for (const auto& c : cases) {
    testing::ControlFixture f;
    f.panel->pictureBox("SchrittTextPic").width = kTenCharacters;
    std::size_t mark = f.world.trace.Mark();
    f.control->SchrittTextAnzeigen(c.text);
    auto& one = f.panel->textLine(1);
    auto& two = f.panel->textLine(2);
    // rfind with position 0 tests only the start of the string. The rest may be cut, so the full
    // text is not compared.
    EXPECT_EQ(one.text.rfind(c.line1, 0), 0u) << one.text.substr(0, 50);
    EXPECT_LE(one.text.size(), 4096u);
    EXPECT_EQ(two.text.rfind(c.line2Start, 0), 0u) << two.text.substr(0, 50);
    EXPECT_LE(two.text.size(), 4096u);
    // The area is 2640 / 15 = 176 pixels wide, so a second line of more than 176 characters
    // already fills it.
    if (c.line2Start.empty()) {
      EXPECT_EQ(two.text, "");
      EXPECT_EQ(two.visible, False);
    } else {
      // All of the rest, or more of it than the line can show: each character is at least a pixel.
      EXPECT_TRUE(two.text == c.line2Start || two.text.size() > kTenCharacters / 15) << two.text.substr(0, 50);
      EXPECT_EQ(two.visible, True);
    }
    // Trying the spaces backwards through the whole text would take thousands of measurements.
    EXPECT_LE(f.world.trace.Count("textWidth", mark), 500u);
    EXPECT_TRUE(f.world.host.reports().empty());
  }
}

// With no width known, the 17 characters stay unbroken although they exceed the area. The failure
// is reported inside and does not reach the caller.
TEST(SchrittTextAnzeigen, AFailedMeasurementShowsTheWholeTextInOneCentredLine) {
  testing::ControlFixture f;
  f.panel->pictureBox("SchrittTextPic").width = kTenCharacters;
  f.panel->surface().fail.members.insert("TextWidth");
  f.control->SchrittTextAnzeigen("aaaaa bbbbb ccccc");
  EXPECT_EQ(f.panel->textLine(1).text, "aaaaa bbbbb ccccc");
  EXPECT_EQ(f.panel->textLine(2).visible, False);
  ASSERT_EQ(f.world.host.reports().size(), 1u);
  EXPECT_EQ(f.world.host.reports()[0].text, "###U:### ###B:false### ###F:0###SchrittTextAnzeigen");
}

}  // namespace
}  // namespace ovrelt
