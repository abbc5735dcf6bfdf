// The typical event of a material change, end to end, on the example line's file area.
#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"

namespace ovrelt {
namespace {

constexpr const char* kSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
constexpr const char* kHandEin = "Ch1.T_zyk_linie<.mw_handein>";
constexpr const char* kCustomer = "Ch1.T_zyk_linie<.mw_schritt_customer>";
constexpr const char* kFunktion = "Ch1.T_zyk_linie<.mw_funktion>";
constexpr const char* kHandEin2 = "Ch1.T_zyk_linie<.mw_handein2>";
// Red is in the lowest byte, so 0xFFFF is red and green together.
constexpr Long kYellow = 0xFFFF, kGrey = 0xC0C0C0;

class TypicalEvent : public ::testing::Test {
 protected:
  // The variables, texts and host window are set up before the control, because this constructor
  // of Schrittleiste initialises at once. The width of 1280 selects the pictures whose names end
  // in _1280.
  TypicalEvent() : world(std::filesystem::path(OVRELT_SOURCE_DIR) / "examples/line") {
    world.variables.Set(kVarAufloesung, Integer{1280});
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{3});
    for (int n = 1; n <= 3; ++n)
      world.variables.Set("parameter<.maschinenbez_" + std::to_string(n) + ">", "M" + std::to_string(n));
    // Zero in the five line words means no step and no hand input, so a test starts from a hidden
    // panel.
    for (const char* v : {kSchrittAm, kHandEin, kCustomer, kFunktion, kHandEin2}) world.variables.Set(v, Integer{0});
    world.variables.Set(ack, Integer{17});
    world.texts["@MaterialChange.M2.3"] = "Change the die and confirm with OK";
    world.texts["@MaterialChange.M2.4"] = "Fill";
    world.OpenHostWindow();
    panel = world.NewPanel();
    s = std::make_unique<Schrittleiste>(world.module(), *panel);
  }

  std::string Shown(const char* image) { return sim::PictureName(panel->image(image).picture); }

  const std::string ack = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>";
  // The world is declared before the panel and the control, so it is destroyed after them.
  sim::SimWorld world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> s;
};

TEST_F(TypicalEvent, TheControlFollowsTheLineFromStepToAcknowledgementToHiding) {
  // Without this the OK key's release further down would write nothing.
  s->HandOkErlaubt(True);
  s->start(True);
  // Moves the clock 100 ms past the refresh. From here a step of 500 contains exactly one tick,
  // and the changes made in between fall clear of it.
  world.clock.FastForwardBy(100);

  // The line moves machine 2 to step 3 and asks for the OK key and hand action.
  world.variables.Set(kSchrittAm, Integer{2003});
  world.variables.Set(kHandEin, Integer{0x101});
  world.clock.FastForwardBy(500);

  auto& ok = panel->key("SchrittOkKey");
  EXPECT_EQ(sim::PictureName(ok.drawn.bild), "Standard\\OK_1280.gif");
  EXPECT_EQ(ok.visible, True);
  EXPECT_EQ(ok.drawn.unten, False);
  EXPECT_EQ(ok.drawn.bereit, True);
  EXPECT_EQ(ok.drawn.farbe, kYellow);
  EXPECT_EQ(ok.drawn.farbe2, kYellow);
  EXPECT_EQ(panel->key("SchrittFunkKey").state.farbe, kYellow);
  for (const char* box : {"SchrittTextPic", "SchrittHandPic", "MaschinenPic"})
    EXPECT_EQ(panel->pictureBox(box).backColor, kYellow) << box;
  EXPECT_EQ(panel->textLine(1).backColor, kYellow);
  EXPECT_EQ(panel->textLine(2).backColor, kYellow);
  EXPECT_EQ(panel->surface().backColor, kYellow);

  auto& hand = panel->image("SchrittHandSym(1)");
  auto& handBox = panel->pictureBox("SchrittHandPic");
  EXPECT_EQ(Shown("SchrittHandSym(1)"), "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Hand_1280.gif");
  EXPECT_EQ(hand.visible, True);
  EXPECT_EQ(hand.left, (handBox.width - hand.width) / 2);
  // Of the five hand symbols only the first is in use, and it is centred in its box.
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(panel->image("SchrittHandSym(" + std::to_string(i) + ")").visible, False);

  auto& machine = panel->image("MaschinenSym");
  auto& machineBox = panel->pictureBox("MaschinenPic");
  EXPECT_EQ(Shown("MaschinenSym"), "Standard\\MachineSymbol_M2_1280.gif");
  EXPECT_EQ(machine.left, (machineBox.width - machine.width) / 2);
  EXPECT_EQ(machine.top, (machineBox.height - machine.height) / 2);
  EXPECT_EQ(s->SchrittTextStr, "3:Change the die and confirm with OK");
  EXPECT_EQ(panel->textLine(1).text, "3:Change the die and confirm with OK");
  // The text fits on one line, so the second stays hidden.
  EXPECT_EQ(panel->textLine(2).visible, False);
  for (const char* box : {"MaschinenPic", "SchrittHandPic", "SchrittTextPic"})
    EXPECT_EQ(panel->pictureBox(box).visible, True) << box;
  EXPECT_EQ(panel->line("Line1").visible, True);
  EXPECT_EQ(panel->line("Line2").visible, True);
  EXPECT_TRUE(world.messageBoxes.shown().empty());
  EXPECT_TRUE(world.host.reports().empty());

  // The operator acknowledges: bit 3 joins bits 0 and 4.
  panel->ReleaseMouseOn("SchrittOkKey");
  EXPECT_EQ(world.variables.Get(ack), Variant(Integer{25}));
  // The next pass reads the word back. With bit 3 set, both keys change to the empty picture and
  // are drawn down and not ready, which shows the operator that the press was taken.
  world.clock.FastForwardBy(500);
  for (const char* name : {"SchrittOkKey", "SchrittFunkKey"}) {
    auto& key = panel->key(name);
    EXPECT_EQ(sim::PictureName(key.drawn.bild), "Standard\\Empty.gif") << name;
    EXPECT_EQ(key.drawn.unten, True) << name;
    EXPECT_EQ(key.drawn.bereit, False) << name;
  }

  // The controller moves on: the panel follows without being shown again.
  world.variables.Set(kSchrittAm, Integer{2004});
  world.variables.Set(ack, Integer{0});
  world.variables.Set(kHandEin, Integer{0});
  // Marks the trace so that only the pass for the new step is counted: one step change costs one
  // text lookup.
  std::size_t mark = world.trace.Mark();
  world.clock.FastForwardBy(500);
  EXPECT_EQ(s->SchrittTextStr, "4:Fill");
  // Clearing the acknowledgement brings the OK picture back even though the key is hidden, as the
  // hand word is now 0.
  EXPECT_EQ(sim::PictureName(ok.drawn.bild), "Standard\\OK_1280.gif");
  EXPECT_EQ(ok.visible, False);
  EXPECT_EQ(panel->surface().backColor, kGrey);
  EXPECT_EQ(world.trace.Count("lookupText", mark), 1u);

  // No step: hidden on this and every following pass.
  world.variables.Set(kSchrittAm, Integer{0});
  // Three passes show that hiding holds while the step stays 0, and not just on the change to it.
  for (int pass = 0; pass < 3; ++pass) {
    world.clock.FastForwardBy(500);
    for (const char* box : {"MaschinenPic", "SchrittHandPic", "SchrittTextPic"})
      EXPECT_EQ(panel->pictureBox(box).visible, False) << box;
    EXPECT_EQ(panel->key("SchrittOkKey").visible, False);
    EXPECT_EQ(panel->key("SchrittFunkKey").visible, False);
    EXPECT_EQ(panel->line("Line1").visible, False);
  }
  EXPECT_EQ(s->SchrittAmAlt, 0);
  EXPECT_TRUE(world.host.reports().empty());
}

TEST_F(TypicalEvent, ATickWithoutChangeCostsSixReadsAndNothingElse) {
  world.variables.Set(kSchrittAm, Integer{2003});
  world.variables.Set(kHandEin, Integer{0x101});
  // The refresh inside start loads the pictures and the text, so the mark after it sees only a
  // pass without changes.
  s->start(True);
  std::size_t mark = world.trace.Mark();
  world.clock.FastForwardBy(500);
  // The six reads are the five line words and machine 2's acknowledgement word.
  EXPECT_EQ(world.trace.Count("read", mark), 6u);
  EXPECT_EQ(world.trace.Count("picture", mark), 0u);
  EXPECT_EQ(world.trace.Count("lookupText", mark), 0u);
  EXPECT_EQ(world.trace.Count("textWidth", mark), 0u);

  // With no hand input the layout and colour run again on every pass, still loading nothing.
  world.variables.Set(kHandEin, Integer{0});
  world.clock.FastForwardBy(500);
  auto& ok = panel->key("SchrittOkKey");
  EXPECT_EQ(ok.visible, False);
  ok.visible = True;  // as if someone had shown it: the next pass hides it again
  // A new mark, because the pass before this one still handled the change of the hand word to 0.
  mark = world.trace.Mark();
  world.clock.FastForwardBy(500);
  EXPECT_EQ(ok.visible, False);
  EXPECT_EQ(world.trace.Count("picture", mark), 0u);
  EXPECT_EQ(world.trace.Count("read", mark), 6u);
}

}  // namespace
}  // namespace ovrelt
