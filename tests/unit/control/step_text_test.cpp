#include <gtest/gtest.h>

#include "src/platform/conversions.h"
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

// A long text is fitted as a short one is, word by word: the first line before the last space where it
// fits, a first word wider than the area whole, the rest on the second line. The measurements grow with the
// first line found, not with the text.
TEST(SchrittTextAnzeigen, ALongTextIsFittedAsAShortOneAtACostThatGrowsWithTheFirstLine) {
  std::string words;  // "w10000 w10001 ...", 7 bytes a word
  for (int i = 0; i < 20000; ++i) words += (i ? " w" : "w") + std::to_string(10000 + i);
  const std::string hugeWord(100000, 'x');
  struct Case {
    const char* name;
    std::string text;
    Single width;
    std::string line1, line2;
  };
  const Case cases[] = {
      {"one word of many fits", words, kTenCharacters, words.substr(0, 6), words.substr(7)},
      {"85 words of many fit", words, 600 * 264, words.substr(0, 85 * 7 - 1), words.substr(85 * 7)},
      {"a first word wider than the area", hugeWord + "   tail of it", kTenCharacters, hugeWord, "tail of it"},
      {"one word only", hugeWord, kTenCharacters, hugeWord, ""},
      {"all of it fits", words, 140000 * 264, words, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ControlFixture f;
    f.panel->pictureBox("SchrittTextPic").width = c.width;
    std::size_t mark = f.world.trace.Mark();
    f.control->SchrittTextAnzeigen(c.text);
    auto& one = f.panel->textLine(1);
    auto& two = f.panel->textLine(2);
    EXPECT_TRUE(one.text == c.line1) << one.text.size() << " bytes: " << one.text.substr(0, 50);
    EXPECT_TRUE(two.text == c.line2) << two.text.size() << " bytes: " << two.text.substr(0, 50);
    EXPECT_EQ(two.visible, c.line2.empty() ? False : True);
    const auto measurements = f.world.trace.Of("textWidth", mark);
    std::size_t bytes = 0;
    for (const auto& m : measurements) bytes += m.fields["bytes"].get<std::size_t>();
    EXPECT_LE(measurements.size(), 40u);
    EXPECT_LE(bytes, 64 * std::max<std::size_t>(c.line1.size(), 16));
    EXPECT_TRUE(f.world.host.reports().empty());
  }
}

TEST(SchrittTextAnzeigen, AFailedMeasurementShowsTheWholeTextInOneCentredLine) {
  std::string longText;
  for (int i = 0; i < 500; ++i) longText += "aaaaa ";
  for (const std::string& text : {std::string("aaaaa bbbbb ccccc"), longText}) {
    SCOPED_TRACE(text.size());
    testing::ControlFixture f;
    f.panel->pictureBox("SchrittTextPic").width = kTenCharacters;
    f.panel->surface().fail.members.insert("TextWidth");
    f.control->SchrittTextAnzeigen(text);
    EXPECT_EQ(f.panel->textLine(1).text, Trim(text));
    EXPECT_EQ(f.panel->textLine(2).visible, False);
    ASSERT_EQ(f.world.host.reports().size(), 1u);
    EXPECT_EQ(f.world.host.reports()[0].text, "###U:### ###B:false### ###F:0###SchrittTextAnzeigen");
  }
}

}  // namespace
}  // namespace ovrelt
