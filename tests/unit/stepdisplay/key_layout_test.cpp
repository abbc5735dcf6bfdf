/*
 * Checks where a pass puts the keys and the text area, how wide the text gets and which colour
 * everything takes. A test builds a Line, runs one or more passes and compares the panel with
 * figures worked out in twips from the design. Where the question is whether work is repeated, the
 * test first spoils a property or takes a trace mark, then runs a second pass and looks at what
 * was restored or recorded since.
 */
#include <gtest/gtest.h>

#include "tests/unit/stepdisplay/display_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;

constexpr Long kYellow = 0xFFFF;
constexpr Long kGrey = 0xC0C0C0;
// A position that the layout does not produce, so finding it again after a pass proves that the
// function key was not placed.
constexpr Single kNotMoved = 1234;

// At 1280 the design stands unscaled: OK key at 17700 (1350 wide), text area from 6555, gap 45.
TEST(TastenLayoutUndFarbe, OffersKeysPlacesThemAndColoursThePanel) {
  struct Case {
    Integer handEin, customer;
    bool okShown, funkShown;
    Single funkLeft, textWidth;
    Long colour;
  };
  // With both keys the function key stands at 17700 - 1350 - 45 = 16305 and the text is 16305 - 45
  // - 6555 = 9705 wide. One key leaves 11100, and no key leaves 12495, up to the right edge of the
  // OK key. The function key is placed whenever 0x200 is set, even where the customer value hides
  // it.
  const Case cases[] = {
      {0x300, 0, true, true, 17700 - 1350 - 45, 17700 - 1350 - 45 - 45 - 6555, kYellow},
      {0x100, 0, true, false, kNotMoved, 17700 - 45 - 6555, kYellow},
      {0x200, 0, false, true, 17700, 17700 - 45 - 6555, kYellow},
      {0x300, 1, false, false, 17700, 17700 + 1350 - 6555, kGrey},
      {0x100, 1, false, false, kNotMoved, 17700 + 1350 - 6555, kGrey},
      {0x000, 0, false, false, kNotMoved, 17700 + 1350 - 6555, kGrey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "HandEin 0x" << std::hex << c.handEin << " customer " << c.customer);
    Line line;
    line.funk().left = kNotMoved;
    line.Pass(2003, c.handEin, c.customer);
    EXPECT_EQ(line.ok().visible, ToBoolean(c.okShown));
    EXPECT_EQ(line.funk().visible, ToBoolean(c.funkShown));
    EXPECT_FLOAT_EQ(line.funk().left, c.funkLeft);
    auto& text = line.panel->pictureBox("SchrittTextPic");
    EXPECT_FLOAT_EQ(text.left, 6555);
    EXPECT_FLOAT_EQ(text.width, c.textWidth);
    // Each text line is four pixels narrower than its area, which is 60 twips at 15 twips per
    // pixel.
    EXPECT_FLOAT_EQ(line.panel->textLine(1).width, c.textWidth - 4 * 15);
    EXPECT_FLOAT_EQ(line.panel->textLine(2).width, c.textWidth - 4 * 15);
    for (auto* key : {&line.ok(), &line.funk()}) {
      SCOPED_TRACE(key->name);
      EXPECT_EQ(key->drawn.farbe, c.colour);
      EXPECT_EQ(key->drawn.farbe2, c.colour);
    }
    EXPECT_EQ(text.backColor, c.colour);
    EXPECT_EQ(line.panel->textLine(1).backColor, c.colour);
    EXPECT_EQ(line.panel->textLine(2).backColor, c.colour);
    EXPECT_EQ(line.panel->pictureBox("SchrittHandPic").backColor, c.colour);
    EXPECT_EQ(line.panel->pictureBox("MaschinenPic").backColor, c.colour);
    EXPECT_EQ(line.panel->surface().backColor, c.colour);
    EXPECT_TRUE(line.reports().empty());
  }
}

TEST(TastenLayoutUndFarbe, ScaledGapsAreSnappedToWholePixels) {
  struct Case {
    Integer aufloesung;
    Single gap;
  };
  // 45 x 0.8 = 36 twips, snapped to 30; 45 x 0.625 = 28.125, snapped to 15.
  for (const Case c : {Case{1024, 30}, Case{800, 15}}) {
    SCOPED_TRACE(c.aufloesung);
    Line line(c.aufloesung);
    auto& ok = line.ok();
    line.Pass(1001, 0x300);
    // Measured from where the keys really stand, so the check depends on the gap and not on how
    // the keys themselves were scaled.
    EXPECT_FLOAT_EQ(line.funk().left, ok.left - line.funk().width - c.gap);
    auto& text = line.panel->pictureBox("SchrittTextPic");
    EXPECT_FLOAT_EQ(text.left + text.width, line.funk().left - c.gap);
    EXPECT_TRUE(line.reports().empty());
  }
}

TEST(TastenLayoutUndFarbe, GreyAgainWhenNothingIsOffered) {
  Line line;
  line.Pass(2003, 0x100);
  // Makes sure the keys had turned yellow, since otherwise the grey below could just be the colour
  // they started with.
  ASSERT_EQ(line.ok().drawn.farbe, kYellow);
  line.Pass(2003, 0x100, 1);
  for (auto* key : {&line.ok(), &line.funk()}) {
    EXPECT_EQ(key->drawn.farbe, kGrey);
    EXPECT_EQ(key->drawn.farbe2, kGrey);
  }
  EXPECT_EQ(line.panel->surface().backColor, kGrey);
}

TEST(TastenLayoutUndFarbe, TheTextIsRenderedAgainOnlyWhenItsWidthChanges) {
  Line line;
  line.Pass(2003, 0x100);
  ASSERT_EQ(line.panel->textLine(1).text, "3:Heat the mould");

  std::size_t mark = line.world.trace.Mark();
  const int boxWrites = line.panel->pictureBox("SchrittTextPic").backColorWrites;
  // 0x101 differs from 0x100 in a low bit that offers no key, so the changed word forces a redraw
  // while the text area stays 11100 wide.
  line.Pass(2003, 0x101);  // redrawn, same text width
  EXPECT_EQ(line.world.trace.Count("textWidth", mark), 0u);
  EXPECT_EQ(line.panel->pictureBox("SchrittTextPic").backColorWrites, boxWrites) << "colours are compared first";

  // Emptied by hand, so that the text can only come back by being rendered again when the width
  // drops from 11100 to 9705.
  line.panel->textLine(1).text.clear();
  mark = line.world.trace.Mark();
  line.Pass(2003, 0x301);  // both keys: the text area narrows
  EXPECT_GT(line.world.trace.Count("textWidth", mark), 0u);
  EXPECT_EQ(line.panel->textLine(1).text, "3:Heat the mould");
  EXPECT_FLOAT_EQ(line.panel->textLine(1).width, line.panel->pictureBox("SchrittTextPic").width - 60);
}

TEST(TastenLayoutUndFarbe, AHandInputWordOfZeroRedrawsOnEveryPassWithoutLoading) {
  Line line;
  // Lets the control store its state, so that the second pass below has the same inputs and
  // nothing but the zero word can cause the repair of the spoiled properties.
  line.Pass(2003, 0);
  line.panel->surface().backColor = 0x123456;  // as the public BackColor leaves it
  line.panel->pictureBox("SchrittTextPic").width = 5000;
  line.ok().visible = True;
  const std::size_t mark = line.world.trace.Mark();
  line.Pass(2003, 0);
  EXPECT_EQ(line.panel->surface().backColor, kGrey);
  EXPECT_FLOAT_EQ(line.panel->pictureBox("SchrittTextPic").width, 17700 + 1350 - 6555);
  EXPECT_EQ(line.ok().visible, False);
  EXPECT_EQ(line.world.trace.Count("picture", mark), 0u);
}

TEST(TastenLayoutUndFarbe, AFailingPartIsReportedAndTheRedrawGoesOn) {
  Line line;
  // Setting this one property now fails, while the text line and the surface must still get their
  // colour. A failed statement therefore costs its own effect and a report, not the rest of the
  // pass.
  line.panel->pictureBox("SchrittTextPic").fail.members.insert("BackColor");
  line.Pass(2003, 0x100);
  ASSERT_FALSE(line.reports().empty());
  for (const auto& r : line.reports()) EXPECT_EQ(r.text, "###U:### ###B:false### ###F:0###SchritteAnzeigen");
  EXPECT_EQ(line.panel->textLine(1).backColor, kYellow);
  EXPECT_EQ(line.panel->surface().backColor, kYellow);
}

}  // namespace
}  // namespace ovrelt
