/*
 * Checks how controls designed for a width of 1280 are fitted to the actual screen. HoleAufloesung
 * reads the width from the host variables and stores the scale factors in the module; PosObjekt
 * and KorrekturTwipPix then work with that module, so it has to run before them. Failures do not
 * reach the caller as exceptions but appear in the host's reports, which the tests inspect after
 * the call.
 */
#include "src/platform/mglobal.h"

#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"

namespace ovrelt {
namespace {

using sim::SimParts;
using sim::SimWorld;

struct Resolution {
  Variant aufloesung;
  Integer expected;
  const char* text;
  Single faktorX, faktorY;
};

TEST(HoleAufloesung, TakesKnownWidthsAndFallsBackToTheDesignWidth) {
  // The factors are the screen's width over 1280 and its height over 1024, so 1024 × 768 gives 0.8
  // and 0.75. An unlisted width such as 1600 falls back to 1280 without a report.
  const Resolution cases[] = {
      {Integer{1024}, 1024, "1024", 0.8f, 0.75f},
      {Integer{800}, 800, "800", 0.625f, 600.0f / 1024},
      {Integer{1280}, 1280, "1280", 1, 1},
      {Integer{1600}, 1280, "1280", 1, 1},
      {Integer{640}, 1280, "1280", 1, 1},
      {Integer{0}, 1280, "1280", 1, 1},
      {Integer{1152}, 1152, "1152", 0.9f, 864.0f / 1024},
  };
  for (const auto& c : cases) {
    SimWorld world;
    world.variables.Set(kVarAufloesung, c.aufloesung);
    world.variables.Set(kVarArabisch, false);
    HoleAufloesung(world.module(), 1280);
    const Module& m = world.module();
    EXPECT_EQ(m.Aufloesung, c.expected);
    EXPECT_EQ(m.AufloesungText, c.text);
    EXPECT_FLOAT_EQ(m.FaktorX, c.faktorX);
    EXPECT_FLOAT_EQ(m.FaktorY, c.faktorY);
    EXPECT_EQ(m.TwipsProPixelX, 15);
    EXPECT_TRUE(world.host.reports().empty()) << c.text;
  }
}

TEST(HoleAufloesung, AMissingWidthIsReportedAndTheDesignWidthUsed) {
  SimWorld world;
  // The width is left unset on purpose. Arabisch is still read afterwards, which shows that the
  // failed step does not end the procedure.
  world.variables.Set(kVarArabisch, true);
  HoleAufloesung(world.module(), 1280);
  EXPECT_EQ(world.module().Aufloesung, 1280);
  EXPECT_EQ(world.module().Arabisch, True);
  ASSERT_EQ(world.host.reports().size(), 1u);
  EXPECT_EQ(world.host.reports()[0].text, "###U:### ###B:false### ###F:0###HoleAufloesung");
}

class PosObjektTest : public ::testing::Test {
 protected:
  // Has to be called before Fit, and can be called again within a test to change the factors for
  // the next Fit.
  void At(Integer width, bool arabisch = false) {
    world.variables.Set(kVarAufloesung, width);
    world.variables.Set(kVarArabisch, arabisch);
    HoleAufloesung(world.module(), 1280);
  }
  // A zero for height, left, top or width means that the control's present value is scaled. A font
  // of -1 turns on the font step, and a keep of 1 leaves the alignment alone.
  void Fit(Control& c, Single h, Single l, Single t, Single w, Integer font, Integer keep = 0) {
    PosObjekt(world.module(), c, h, l, t, w, font, 8, 1280, 15, 15, keep);
  }
  SimWorld world;
  SimParts::TextLine text{"SchrittText(1)", nullptr};
  SimParts::TextLine other{"Label", nullptr, "Label"};
};

TEST_F(PosObjektTest, FontSizesBecomeFontClassesOnTextControls) {
  struct Case {
    Integer width;
    Single size;
    const char* fontClass;
  };
  // Sizes scale with the vertical factor and are then rounded: at 1024, 10 × 0.75 = 7.5 gives LSU8
  // and 21.75 × 0.75 = 16.3 gives LSU16.
  const Case cases[] = {
      {1280, 21.75f, "LSU22"}, {1280, 9.5f, "LSU10"}, {1280, 6, "LSU6"},
      {1024, 12, "LSU9"},      {1024, 10, "LSU8"},    {1024, 21.75f, "LSU16"},
  };
  for (const auto& c : cases) {
    At(c.width);
    text.font.size = c.size;
    Fit(text, 0, 0, 0, 0, -1);
    EXPECT_EQ(text.fontClass, c.fontClass) << c.width << " " << c.size;
  }
}

TEST_F(PosObjektTest, OtherControlsGetTheScaledSizeItself) {
  At(1024);
  other.font.size = 12;
  Fit(other, 0, 0, 0, 0, -1);
  EXPECT_EQ(other.font.size, 9);
  EXPECT_EQ(other.fontClass, "");
}

TEST_F(PosObjektTest, RightToLeftMirrorsAlignmentZeroToTwoOnly) {
  struct Case {
    bool arabisch;
    Integer keep;
    Integer before, after;
  };
  // Mirroring adds 3 to the alignment. Values from 3 up stay as they are, so fitting a control
  // twice does not shift it again.
  const Case cases[] = {{true, 0, 0, 3}, {true, 0, 1, 4}, {true, 0, 2, 5}, {true, 0, 3, 3},
                        {true, 0, 5, 5}, {false, 0, 2, 2}, {true, 1, 2, 2}};
  for (const auto& c : cases) {
    At(1280, c.arabisch);
    text.alignment = c.before;
    Fit(text, 0, 0, 0, 0, -1, c.keep);
    EXPECT_EQ(text.alignment, c.after) << c.arabisch << c.keep << c.before;
  }
  At(1280, true);
  text.alignment = 2;
  Fit(text, 0, 0, 0, 0, 0);
  EXPECT_EQ(text.alignment, 2) << "without font scaling nothing is mirrored";
}

TEST_F(PosObjektTest, GeometryGivenIsSetAndGeometryLeftAtZeroIsScaled) {
  At(1024);
  text.left = 100;
  text.top = 780;
  text.width = 200 * 15;
  text.height = 104 * 15;
  // Only left is given. The width scales by 0.8 from 200 to 160 pixels, the height by 0.75 from
  // 104 to 78, and the top from 780 to 585.
  Fit(text, 0, 555, 0, 0, 0);
  EXPECT_EQ(text.width, 160 * 15);
  EXPECT_EQ(text.height, 78 * 15);
  EXPECT_EQ(text.top, 585);
  EXPECT_EQ(text.left, 555);

  At(1280);
  text.width = 9000;
  // 7777 is no multiple of 15, so this also shows that a given value is not snapped to whole
  // pixels.
  Fit(text, 0, 0, 0, 7777, 0);
  EXPECT_EQ(text.width, 7777) << "a given value is set at the design width too";
  Fit(text, 0, 0, 0, 0, 0);
  EXPECT_EQ(text.width, 7777);
}

TEST_F(PosObjektTest, AControlWithoutAFontFailsOnlyTheFontStep) {
  At(1024);
  sim::SimParts::PictureBox box{"SchrittHandPic", nullptr};
  box.width = 4500;
  Fit(box, 0, 0, 0, 0, -1);
  EXPECT_EQ(box.width, 3600);
  ASSERT_FALSE(world.host.reports().empty());
  // The number of reports is left open; what counts is that each is error 438 from PosObjekt,
  // while the width was still scaled from 4500 to 3600.
  for (const auto& r : world.host.reports()) {
    EXPECT_EQ(r.number, 438);
    EXPECT_EQ(r.text, "###U:### ###B:false### ###F:0###PosObjekt");
  }
}

TEST(KorrekturTwipPix, SnapsToWholePixels) {
  SimWorld world;
  world.variables.Set(kVarAufloesung, Integer{1280});
  world.variables.Set(kVarArabisch, false);
  world.screen.twipsPerPixel = 15;
  HoleAufloesung(world.module(), 1280);
  Module& m = world.module();
  // Part pixels are cut off, not rounded: 100 / 15 = 6.67 becomes 6 pixels, which is 90 twips.
  EXPECT_EQ(KorrekturTwipPix(m, 100, -1, 1280, 15, 15), 90);
  EXPECT_EQ(KorrekturTwipPix(m, 33.75f, -1, 1280, 15, 15), 30);
  EXPECT_EQ(KorrekturTwipPix(m, 45, -1, 1280, 15, 15), 45);
  m.TwipsProPixelY = 12;
  EXPECT_EQ(KorrekturTwipPix(m, 100, 1, 1280, 12, 12), 96) << "any flag but -1 takes the vertical values";
  EXPECT_TRUE(world.host.reports().empty());
  // 1000000 / 15 is about 66667 pixels, more than 16 bits hold, so the overflow is reported and
  // the result stays 0.
  EXPECT_EQ(KorrekturTwipPix(m, 1e6f, -1, 1280, 15, 15), 0);
  ASSERT_EQ(world.host.reports().size(), 1u);
  EXPECT_EQ(world.host.reports()[0].number, 6);
}

TEST(HoleOCXNamen, ReturnsTheModuleNameOrEmptyAfterAReport) {
  SimWorld world;
  EXPECT_EQ(HoleOCXNamen(world.module()), "OvreltSchrittleiste");
  world.moduleInfo.fails = true;
  EXPECT_EQ(HoleOCXNamen(world.module()), "");
  // Both calls share one world, so a single report also shows that the successful call made none.
  EXPECT_EQ(world.host.reports().size(), 1u);
}

}  // namespace
}  // namespace ovrelt
