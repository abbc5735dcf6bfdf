/*
 * Calls the control's public methods one at a time and checks what they store, redraw, read or
 * report. The start tests move the simulated clock and count reads of the step word, as one
 * refresh reads it once. The WerteLesen tests set the line's variables first and then compare the
 * fields, while failures are planned for a single read. WerteLesen and HandOkErlaubt report a
 * failure and carry on, whereas KopfzeileGedrueckt throws it to its caller.
 */
#include <gtest/gtest.h>

#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;
using testing::kHandEin;
using testing::kHandEin2;
using testing::kSchrittAm;

TEST(Start, RefreshesAtOnceThenEveryHalfSecondAfterTheRefresh) {
  ControlFixture f;
  f.control->start(True);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), 1u);
  EXPECT_EQ(f.panel->timer().Enabled(), True);
  // The interval is 500 ms: nothing at 499, the second refresh at 500, and two more in the next
  // 1000, which makes 4.
  f.world.clock.FastForwardBy(499);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), 1u);
  f.world.clock.FastForwardBy(1);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), 2u);
  f.world.clock.FastForwardBy(1000);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), 4u);
  f.control->start(True);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), 5u) << "each start = True refreshes at once";
  EXPECT_EQ(f.panel->timer().Enabled(), True);
}

// A start(True) after the end still gives one refresh at once and arms the timer for one tick.
// That tick refreshes too but does not arm it again, hence before + 2 for good.
TEST(Start, AfterFalseATrueRefreshesOnceMoreAndStops) {
  ControlFixture f;
  f.control->start(True);
  f.control->start(False);
  EXPECT_EQ(f.control->Beenden, True);
  EXPECT_EQ(f.panel->timer().Enabled(), False);
  std::size_t before = f.ReadsOf(kSchrittAm);
  f.world.clock.FastForwardBy(2000);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), before);
  f.control->start(True);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), before + 1);
  f.world.clock.FastForwardBy(500);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), before + 2);
  EXPECT_EQ(f.panel->timer().Enabled(), False);
  f.world.clock.FastForwardBy(5000);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), before + 2);
}

// The raw value 1 is kept in StartAktiv, but only True (-1) starts, so 1 takes the stopping path
// without a refresh.
TEST(Start, AnyValueButTrueStops) {
  ControlFixture f;
  f.control->start(1);
  EXPECT_EQ(f.control->Beenden, True);
  EXPECT_EQ(f.control->StartAktiv, 1);
  EXPECT_EQ(f.ReadsOf(kSchrittAm), 0u);
}

TEST(WerteLesen, TakesBit9FromTheSecondHandWordAndClearsBit15WithIt) {
  struct Case {
    Integer handEin, handEin2, expected;
  };
  // With bit 9 clear in the second word, 0x8001 loses bit 15 and 0x201 loses bit 9. With it set,
  // 0x8001 becomes 0x8201 and keeps bit 15. From 0x3FF only bit 9 is taken: 0x101 becomes 0x301.
  // The casts are needed because 0x8001 is too large for a signed 16-bit Integer.
  const Case cases[] = {
      {static_cast<Integer>(0x8001), 0, 0x0001},
      {static_cast<Integer>(0x8001), 0x200, static_cast<Integer>(0x8201)},
      {0x201, 0, 0x001},
      {0x101, 0x3FF, 0x301},
  };
  for (const auto& c : cases) {
    ControlFixture f;
    f.world.variables.Set(kHandEin, c.handEin);
    f.world.variables.Set(kHandEin2, c.handEin2);
    f.control->WerteLesen();
    EXPECT_EQ(f.control->HandEin, c.expected) << c.handEin << " " << c.handEin2;
    EXPECT_EQ(f.panel->timer().Enabled(), False) << "a direct call does not arm the timer";
  }
}

// Reads fail independently: SchrittAm keeps 2003 while the rest is still read. The second hand
// word counts as 0 when it fails, so 0x201 becomes 0x001 although the line now holds 0x200.
TEST(WerteLesen, AFailedReadKeepsTheFieldAndAFailedSecondWordClearsBit9) {
  ControlFixture f;
  f.world.variables.Set(kSchrittAm, Integer{2003});
  f.world.variables.Set(kHandEin, Integer{0x201});
  f.control->WerteLesen();
  f.world.variables.Set(kSchrittAm, Integer{2004});
  f.world.variables.Set(kHandEin2, Integer{0x200});
  f.world.failures.Add({"ReadVariable", kSchrittAm, -2147467259, "server busy", 1});
  f.world.failures.Add({"ReadVariable", kHandEin2, -2147467259, "server busy", 1});
  f.control->WerteLesen();
  EXPECT_EQ(f.control->SchrittAm, 2003);
  EXPECT_EQ(f.control->HandEin, 0x001);
  ASSERT_EQ(f.world.host.reports().size(), 2u);
  EXPECT_EQ(f.world.host.reports()[0].text, "###U:### ###B:false### ###F:0###WerteLesen");
  // 40000 exceeds 32767, the largest Integer, so the conversion fails with error 6 and the old
  // step stays.
  f.world.variables.Set(kSchrittAm, 40000);
  f.control->WerteLesen();
  EXPECT_EQ(f.control->SchrittAm, 2003) << "a value beyond 16 bits overflows";
  EXPECT_EQ(f.world.host.reports().back().number, 6);
}

// The new value is compared with the stored OkErlaubt, and an equal one returns without a redraw.
// The value 5 is stored as given but disables the key.
TEST(HandOkErlaubt, TouchesTheKeyOnlyOnAChange) {
  ControlFixture f;
  auto& ok = f.panel->key("SchrittOkKey");
  int redraws = ok.redraws;
  Boolean before = ok.state.freigabe;
  f.control->HandOkErlaubt(False);
  EXPECT_EQ(ok.redraws, redraws);
  EXPECT_EQ(ok.state.freigabe, before);
  f.control->HandOkErlaubt(True);
  EXPECT_EQ(ok.state.freigabe, True);
  EXPECT_EQ(ok.redraws, redraws + 1);
  f.control->HandOkErlaubt(True);
  EXPECT_EQ(ok.redraws, redraws + 1);
  f.control->HandOkErlaubt(5);
  EXPECT_EQ(ok.state.freigabe, False) << "only -1 enables";
  EXPECT_EQ(f.control->OkErlaubt, 5);
}

// The failed enable is reported on its own and skips neither the redraw nor the storing that
// follow it.
TEST(HandOkErlaubt, AFailedEnableStillRedrawsAndStores) {
  ControlFixture f;
  auto& ok = f.panel->key("SchrittOkKey");
  ok.fail.members.insert("TasteFreigabe");
  int redraws = ok.redraws;
  f.control->HandOkErlaubt(True);
  EXPECT_EQ(ok.redraws, redraws + 1);
  EXPECT_EQ(f.control->OkErlaubt, True);
  EXPECT_EQ(f.world.host.reports().size(), 1u);
}

TEST(BackColorAndAktuelleMaschine, StoreAndColourOnlyTheControlItself) {
  ControlFixture f;
  f.control->BackColor(0x123456);
  f.control->AktuelleMaschine(4);
  EXPECT_EQ(f.panel->surface().backColor, 0x123456);
  EXPECT_EQ(f.control->HintergrundFarbe, 0x123456);
  EXPECT_EQ(f.control->AktMaschine, 4);
  EXPECT_NE(f.panel->pictureBox("SchrittTextPic").backColor, 0x123456);
}

TEST(KopfzeileGedrueckt, RebuildsTheStepTextOfTheCurrentStep) {
  ControlFixture f;
  f.world.texts["@MaterialChange.M1.0"] = "Start";
  f.world.texts["@MaterialChange.M2.12"] = "Clean";
  // The thousands give the machine and the rest the step: 1000 is M1 step 0, and 2012 is M2 step
  // 12, shown as "12:Clean".
  f.control->SchrittAm = 1000;
  f.control->KopfzeileGedrueckt(False);
  EXPECT_EQ(f.control->SchrittTextStr, "0:Start");
  EXPECT_EQ(f.panel->textLine(1).text, "0:Start");
  f.control->SchrittAm = 2012;
  f.control->KopfzeileGedrueckt(True);
  EXPECT_EQ(f.control->SchrittTextStr, "12:Clean");
  // 999 has no machine, so the text stays. The font size is spoilt first to show that the copy
  // happens even then.
  f.control->SchrittAm = 999;
  f.panel->surface().font.size = 5;
  f.control->KopfzeileGedrueckt(True);
  EXPECT_EQ(f.control->SchrittTextStr, "12:Clean");
  EXPECT_EQ(f.panel->surface().font.size, 22) << "the font is copied in every case";
}

TEST(KopfzeileGedrueckt, ReturnsItsFailureToTheCallerAndReportsNothing) {
  ControlFixture f;
  f.world.texts["@MaterialChange.M1.3"] = "Heat";
  f.control->SchrittAm = 1003;
  f.control->KopfzeileGedrueckt(True);
  f.control->SchrittAm = 6001;
  try {
    f.control->KopfzeileGedrueckt(True);
    ADD_FAILURE() << "machine 6 must fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 9);
  }
  // The lookup fails before the text is stored or drawn, so the field and the line both keep
  // "3:Heat".
  f.control->SchrittAm = 1004;
  f.world.failures.Add({"LookupText", "", 5, "no language", 1});
  EXPECT_THROW(f.control->KopfzeileGedrueckt(True), RuntimeError);
  EXPECT_EQ(f.control->SchrittTextStr, "3:Heat");
  EXPECT_EQ(f.panel->textLine(1).text, "3:Heat");
  EXPECT_TRUE(f.world.host.reports().empty());
}

}  // namespace
}  // namespace ovrelt
