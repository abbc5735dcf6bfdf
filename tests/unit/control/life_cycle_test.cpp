/*
 * Builds the control in a simulated world, whole and at three screen widths, and checks what it
 * read, where it placed its parts and what it reported, then what its termination leaves behind.
 * The control reads its variables while it is constructed, so each test sets them first and
 * inspects the panel, the trace and the host's reports afterwards. Reports go through a module
 * that belongs to the world, so controls in one world share the report object and its counter.
 */
#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"

namespace ovrelt {
namespace {

using sim::SimWorld;

constexpr const char* kCount = "parameter<.maschinenanzahl>";

std::string Bez(int n) { return "parameter<.maschinenbez_" + std::to_string(n) + ">"; }

// The machine count is left unset on purpose: a test that does not set it before Create gets one
// report from initialisation.
struct Fixture {
  explicit Fixture(Integer width = 1280) {
    world.variables.Set(kVarAufloesung, width);
    world.variables.Set(kVarArabisch, false);
    host = world.OpenHostWindow();
  }
  // Each control gets a panel of its own, which the fixture keeps until the test ends. The panels
  // are held by pointer, so a control's reference stays good when the vector grows. A control
  // declared after the fixture is destroyed before its panel.
  std::unique_ptr<Schrittleiste> Create() {
    panels.push_back(world.NewPanel());
    return std::make_unique<Schrittleiste>(world.module(), *panels.back());
  }
  // The panel of the latest Create; there must have been one.
  sim::SimPanelFactory& panel() { return *panels.back(); }
  SimWorld world;
  Long host = 0;
  std::vector<std::unique_ptr<sim::SimPanelFactory>> panels;
};

TEST(UserControl_Initialize, ReadsTheDesignationsOfTheConfiguredMachines) {
  struct Case {
    std::optional<Variant> count;
    std::vector<std::string> designations;  // as stored, machines 1 to 5
    std::size_t designationReads;
    std::size_t reports;
  };
  // Zero and negative counts read nothing and are no error. A count of 7 reads all seven names but
  // has room for five, hence two reports. A missing count is one report and is then treated like
  // no machines.
  const Case cases[] = {
      {Integer{0}, {"", "", "", "", ""}, 0, 0},
      {Integer{-3}, {"", "", "", "", ""}, 0, 0},
      {Integer{2}, {"M1", "M2", "", "", ""}, 2, 0},
      {Integer{7}, {"M1", "M2", "M3", "M4", "M5"}, 7, 2},
      {std::nullopt, {"", "", "", "", ""}, 0, 1},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.count) f.world.variables.Set(kCount, *c.count);
    // All seven exist whatever the count, so a report can't come from a missing designation.
    for (int n = 1; n <= 7; ++n) f.world.variables.Set(Bez(n), "M" + std::to_string(n));
    auto s = f.Create();
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(s->MaschinenBez(n), c.designations[n - 1]) << n;
    std::size_t reads = 0;
    // Matches the start of the name, which leaves out the read of the machine count.
    for (const auto& e : f.world.trace.Of("read"))
      reads += e.fields["name"].get<std::string>().rfind("parameter<.maschinenbez_", 0) == 0;
    EXPECT_EQ(reads, c.designationReads);
    EXPECT_EQ(f.world.host.reports().size(), c.reports);
    for (const auto& r : f.world.host.reports())
      EXPECT_EQ(r.text, "###U:### ###B:false### ###F:0###UserControl_Initialize");
  }
}

// Machines 6 and 7 are read, then fail when stored, one report each. Only the first report since
// the report object was made carries the `first` mark. The same bounds hold for callers: 1 to 5 is
// valid, 0 and 6 throw.
TEST(UserControl_Initialize, MachinesAboveTheFifthAreIndexErrorsAfterTheirRead) {
  Fixture f;
  f.world.variables.Set(kCount, Integer{7});
  for (int n = 1; n <= 7; ++n) f.world.variables.Set(Bez(n), Integer{static_cast<Integer>(10 + n)});
  auto s = f.Create();
  EXPECT_EQ(s->MaschinenBez(1), "11") << "a number is stored as its decimal text";
  ASSERT_EQ(f.world.host.reports().size(), 2u);
  EXPECT_EQ(f.world.host.reports()[0].number, 9);
  EXPECT_TRUE(f.world.host.reports()[0].first);
  EXPECT_FALSE(f.world.host.reports()[1].first);
  EXPECT_THROW(s->MaschinenBez(6), RuntimeError);
  EXPECT_THROW(s->MaschinenBez(0), RuntimeError);
}

TEST(UserControl_Initialize, FitsTheDesignToA1280ScreenUnchanged) {
  Fixture f;
  // With no machines there are no designation reads, which keeps the read count at the end of this
  // test at three.
  f.world.variables.Set(kCount, Integer{0});
  auto s = f.Create();
  auto& p = f.panel();
  EXPECT_EQ(p.pictureBox("MaschinenPic").left, 0);
  EXPECT_EQ(p.pictureBox("SchrittHandPic").left, 2040);
  EXPECT_EQ(p.pictureBox("SchrittTextPic").left, 6555);
  EXPECT_EQ(p.pictureBox("SchrittTextPic").width, 9000);
  EXPECT_EQ(p.textLine(1).top, 0);
  EXPECT_EQ(p.textLine(2).top, 780);
  EXPECT_EQ(p.textLine(1).width, 9000);
  EXPECT_EQ(p.textLine(1).fontClass, "LSU22");
  EXPECT_EQ(p.textLine(2).fontClass, "LSU22");
  EXPECT_EQ(p.key("SchrittOkKey").left, 17700);
  EXPECT_EQ(p.key("SchrittFunkKey").left, 16305);
  // Each line stands in the 15-unit gap right of a picture box: Line1 at the first box's width,
  // 2025, and Line2 at 2040 + 4500 = 6540. The next box starts one pixel further on.
  EXPECT_EQ(p.line("Line1").x1, 2025);
  EXPECT_EQ(p.line("Line1").x2, 2025);
  EXPECT_EQ(p.line("Line1").y2, 1560);
  EXPECT_EQ(p.line("Line2").x1, 6540);
  EXPECT_EQ(p.line("Line2").y2, 1560);
  EXPECT_EQ(p.line("Line2").y1, 0);
  // The design's visibility before the first refresh.
  EXPECT_EQ(p.key("SchrittOkKey").visible, True);
  EXPECT_EQ(p.key("SchrittFunkKey").visible, False);
  EXPECT_EQ(p.pictureBox("MaschinenPic").visible, False);
  EXPECT_EQ(p.textLine(2).visible, False);
  EXPECT_EQ(p.line("Line1").visible, False);
  // The control's own font is the text font, for measuring.
  EXPECT_EQ(p.surface().font.name, "Lucida Sans Unicode");
  EXPECT_EQ(p.surface().font.size, 22) << "the size of the font class the line shows";
  EXPECT_EQ(p.surface().font.weight, 700);
  EXPECT_EQ(p.surface().font.bold, True);
  EXPECT_EQ(s->OcxName, "OvreltSchrittleiste");
  EXPECT_EQ(s->HostFenster, f.host);
  // Initialisation sets the interval but leaves the timer off; no refresh may run before the
  // control is started.
  EXPECT_EQ(p.timer().Enabled(), False);
  EXPECT_EQ(p.timer().Interval(), 500);
  EXPECT_EQ(f.world.trace.Count("read"), 3u) << "count, width and language: no step state";
  EXPECT_TRUE(f.world.host.reports().empty());
}

// Widths shrink by 0.8 but heights by 0.75, so 104 pixels become 78.
TEST(UserControl_Initialize, ScalesThePanelToA1024Screen) {
  Fixture f(1024);
  f.world.variables.Set(kCount, Integer{0});
  auto s = f.Create();
  auto& p = f.panel();
  EXPECT_EQ(p.pictureBox("MaschinenPic").width, 1620);   // Int(0.8 × 2025 / 15) × 15
  EXPECT_EQ(p.pictureBox("MaschinenPic").height, 1170);  // 78 pixels
  // The left edge follows from the scaled width and is not scaled itself: Int(0.8 x 136) is 108
  // pixels, or 1620, which would put the box on top of Line1.
  EXPECT_EQ(p.pictureBox("SchrittHandPic").left, 1635);  // 1620 + 15
  EXPECT_EQ(p.pictureBox("SchrittHandPic").width, 3600);
  EXPECT_EQ(p.pictureBox("SchrittTextPic").left, 5250);
  EXPECT_EQ(p.pictureBox("SchrittTextPic").width, 7200);
  EXPECT_EQ(p.textLine(1).width, 7200);
  EXPECT_EQ(p.textLine(1).height, 585);
  EXPECT_EQ(p.textLine(2).top, 1170 - 585);
  EXPECT_EQ(p.key("SchrittOkKey").left, 14160);
  // The font follows the height factor: Int(0.75 x 21.75) = 16.
  EXPECT_EQ(p.textLine(1).fontClass, "LSU16");
  EXPECT_EQ(p.surface().font.size, 16) << "text is measured in the font the line shows";
  EXPECT_EQ(p.line("Line2").x1, 5235);
  EXPECT_EQ(p.line("Line2").y2, 1170);
}

TEST(UserControl_Initialize, ScalesThePanelToAn800Screen) {
  // FaktorX 800 / 1280 = 0.625, FaktorY 600 / 1024 = 0.5859375; each value is Int(factor x pixels) x 15.
  Fixture f(800);
  f.world.variables.Set(kCount, Integer{0});
  auto s = f.Create();
  auto& p = f.panel();
  EXPECT_EQ(p.pictureBox("MaschinenPic").width, 1260);   // Int(0.625 x 135) = 84 pixels
  EXPECT_EQ(p.pictureBox("MaschinenPic").height, 900);   // Int(0.5859375 x 104) = 60 pixels
  EXPECT_EQ(p.pictureBox("SchrittHandPic").left, 1275);  // 1260 + 15
  // Cut off, not rounded: 188 pixels would give 2820 and push the text box and Line2 one pixel to
  // the right.
  EXPECT_EQ(p.pictureBox("SchrittHandPic").width, 2805);  // Int(187.5) = 187 pixels
  EXPECT_EQ(p.pictureBox("SchrittHandPic").height, 900);
  EXPECT_EQ(p.pictureBox("SchrittTextPic").left, 4095);  // 1275 + 2805 + 15
  EXPECT_EQ(p.pictureBox("SchrittTextPic").width, 5625);
  EXPECT_EQ(p.key("SchrittOkKey").left, 11055);  // Int(737.5) = 737 pixels
  EXPECT_EQ(p.key("SchrittOkKey").top, 60);      // Int(4.1) = 4 pixels
  EXPECT_EQ(p.key("SchrittOkKey").width, 840);   // Int(56.25) = 56 pixels
  EXPECT_EQ(p.key("SchrittOkKey").height, 780);  // Int(52.7) = 52 pixels
  EXPECT_EQ(p.key("SchrittFunkKey").left, 10185);  // Int(679.375) = 679 pixels
  EXPECT_EQ(p.textLine(1).width, 5625);
  EXPECT_EQ(p.textLine(1).height, 450);  // Int(30.5) = 30 pixels
  EXPECT_EQ(p.textLine(2).top, 900 - 450);
  EXPECT_EQ(p.textLine(2).height, 450);
  EXPECT_EQ(p.textLine(1).fontClass, "LSU12");  // Int(0.5859375 x 21.75) = 12
  EXPECT_EQ(p.textLine(2).fontClass, "LSU12");
  EXPECT_EQ(p.surface().font.size, 12);
  EXPECT_EQ(p.line("Line1").x1, 1260);
  EXPECT_EQ(p.line("Line1").y2, 900);
  EXPECT_EQ(p.line("Line2").x1, 4080);
  EXPECT_EQ(p.line("Line2").x2, 4080);
  EXPECT_EQ(p.line("Line2").y2, 900);
  EXPECT_TRUE(f.world.host.reports().empty());
}

// Made without the fixture, because that opens a host window.
TEST(UserControl_Initialize, NoActiveWindowStoresZero) {
  SimWorld world;
  world.variables.Set(kCount, Integer{0});
  auto panel = world.NewPanel();
  Schrittleiste s(world.module(), *panel);
  EXPECT_EQ(s.HostFenster, 0);
}

TEST(UserControl_Initialize, AControlFontThatCannotBeReachedCostsOneReportPerAttribute) {
  Fixture f;
  f.world.variables.Set(kCount, Integer{0});
  // Built by hand instead of with Create, since the fault must be in place before the constructor
  // runs.
  auto panel = f.world.NewPanel();
  panel->surface().fail.members.insert("Font");
  std::unique_ptr<Schrittleiste> s;
  ASSERT_NO_THROW(s = std::make_unique<Schrittleiste>(f.world.module(), *panel));
  // Each attribute is copied on its own, so a failure skips that one and the next is still tried.
  ASSERT_EQ(f.world.host.reports().size(), 5u) << "Name, Bold, Charset, Weight, Size";
  for (const auto& r : f.world.host.reports()) {
    EXPECT_EQ(r.number, 438);
    EXPECT_EQ(r.text, "###U:### ###B:false### ###F:0###UserControl_Initialize");
  }
  EXPECT_EQ(s->HostFenster, f.host) << "the step after the copy still runs";
}

TEST(UserControl_Terminate, ClosesTheReportObjectOnceAndRunsTwiceHarmlessly) {
  Fixture f;  // no machine count: one report at initialisation
  auto s = f.Create();
  // The counter stands at the one report for the missing count, so there is a report object to
  // close.
  ASSERT_EQ(f.world.module().FehlerZaehler, 1);
  // Switched on by hand, so that the check below shows termination stopping it.
  f.panel().timer().SetEnabled(True);
  s->UserControl_Terminate();
  EXPECT_EQ(f.panel().timer().Enabled(), False);
  EXPECT_EQ(s->Beenden, True);
  EXPECT_EQ(f.world.host.reportObjectsClosed(), 1);
  EXPECT_EQ(f.world.module().FehlerZaehler, 0);
  // The counter is already zero, and the second call closes nothing more.
  s->UserControl_Terminate();
  EXPECT_EQ(f.world.host.reportObjectsClosed(), 1);
  EXPECT_EQ(s->Beenden, True);
  // A later failure makes a new report object and is its first report.
  ErrMessage(f.world.module(), 5, "x", "y", "Later");
  EXPECT_EQ(f.world.host.reportObjectsCreated(), 2);
  EXPECT_TRUE(f.world.host.reports().back().first);
}

TEST(UserControl_Terminate, AFailingCloseIsIgnored) {
  Fixture f;
  auto s = f.Create();
  // The close fails once. The counter must still return to zero, or the next failure would not
  // count as a first report. The single report expected is the one for the missing machine count.
  f.world.failures.Add({"CloseMe", "", 5, "closing failed", 1});
  s->UserControl_Terminate();
  EXPECT_EQ(f.world.module().FehlerZaehler, 0);
  EXPECT_EQ(f.world.host.reports().size(), 1u);
}

TEST(Module, TwoInstancesShareTheReportObjectAndTwoWorldsShareNothing) {
  Fixture f;
  f.world.variables.Set(kCount, Integer{1});
  f.world.variables.Set(Bez(1), "A");
  auto one = f.Create();
  auto two = f.Create();
  // Designations are read once, at construction: the first control keeps "A" and only the one made
  // after this change sees "B".
  f.world.variables.Set(Bez(1), "B");
  auto three = f.Create();
  EXPECT_EQ(one->MaschinenBez(1), "A");
  EXPECT_EQ(three->MaschinenBez(1), "B");
  // Two reports in one world use one report object.
  ErrMessage(f.world.module(), 1, "a", "", "P");
  ErrMessage(f.world.module(), 1, "b", "", "P");
  EXPECT_EQ(f.world.host.reportObjectsCreated(), 1);
  two->UserControl_Terminate();  // closes it for every instance
  EXPECT_EQ(f.world.module().FehlerZaehler, 0);

  // A second world beside the first, which has already made a report object; its own counts must
  // still be zero. Its machine count is set so that initialisation reports nothing.
  Fixture other;
  other.world.variables.Set(kCount, Integer{0});
  auto four = other.Create();
  EXPECT_EQ(other.world.module().FehlerZaehler, 0);
  EXPECT_EQ(other.world.host.reportObjectsCreated(), 0);
  EXPECT_EQ(four->MaschinenBez(1), "");
}

}  // namespace
}  // namespace ovrelt
