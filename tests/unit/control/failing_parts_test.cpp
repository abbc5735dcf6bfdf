// Panel parts that fail now and then: the panel is still built as designed and keeps refreshing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/fault_ports.h"
#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;
using testing::kSchrittAm;

// A second control in the same simulated world as the healthy one in `f`, reaching its panel
// through a layer that injects the planned faults. Members are destroyed in reverse order, so the
// control goes first and the world it runs in last; keep `f` at the top and `control` at the
// bottom.
struct FailingParts {
  explicit FailingParts(faults::FaultPlan p) : plan(std::move(p)) {
    panel = f.world.NewPanel();
    parts = std::make_unique<faults::FaultyPanel>(plan, *panel);
    control = std::make_unique<Schrittleiste>(f.world.module(), *parts);
  }
  // A report's text ends with the procedure it came from, so the tail tells a fault met in
  // Timer_Timer from one met in UserControl_Initialize.
  std::size_t Injected(const std::string& procedure) const {
    std::size_t n = 0;
    for (const auto& r : f.world.host.reports())
      n += r.description == faults::kInjectedDescription && r.text.ends_with(procedure);
    return n;
  }
  ControlFixture f;  // a control of its own beside this one shows the panel as designed
  faults::FaultPlan plan;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<faults::FaultyPanel> parts;
  std::unique_ptr<Schrittleiste> control;
};

TEST(FailingParts, OneFailureWhileThePanelIsBuiltIsReportedAndThePanelIsAsDesigned) {
  const char* calls[] = {"PanelFactory.Surface",      "PanelFactory.CreatePictureBox", "PanelFactory.CreateTextLine",
                         "PanelFactory.CreateImage",  "PanelFactory.CreateKeyButton",  "PanelFactory.CreateLine",
                         "PanelFactory.CreateTimer",  "PanelFactory.CreateLanguageSelector",
                         "TimerControl.SetEnabled",   "TimerControl.SetInterval",      "Control.SetLeft",
                         "Control.Font",              "Font.SetName",                  "LineControl.SetX1",
                         "PictureBox.SetBackColor"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    FailingParts t(faults::FaultPlan(call, 1));
    // The first count shows that the planned fault was really hit; the total of one shows that
    // nothing else was reported, by the healthy control either.
    EXPECT_EQ(t.Injected("UserControl_Initialize"), 1u);
    EXPECT_EQ(t.f.world.host.reports().size(), 1u);
    sim::SimPanelFactory& designed = *t.f.panel;
    EXPECT_EQ(t.panel->timer().Interval(), designed.timer().Interval());
    EXPECT_EQ(t.panel->key("SchrittOkKey").left, designed.key("SchrittOkKey").left);
    EXPECT_EQ(t.panel->textLine(1).font.name, designed.textLine(1).font.name);
    EXPECT_EQ(t.panel->line("Line1").x1, designed.line("Line1").x1);

    t.control->start(True);
    // Counted after start, so a read made by starting is not taken for a tick. Only this control
    // is started, so the healthy one adds no ticks to the shared trace.
    const std::size_t reads = t.f.ReadsOf(kSchrittAm);
    t.f.world.clock.FastForwardBy(1000);
    EXPECT_EQ(t.f.ReadsOf(kSchrittAm), reads + 2) << "two ticks a second";
  }
}

// One failure of the same call is survived in the test above; a second one makes the constructor
// throw.
TEST(FailingParts, APartThatCannotBeMadeTwiceLeavesNoControl) {
  ControlFixture f;
  faults::FaultPlan plan("PanelFactory.CreateTimer", 2);
  auto panel = f.world.NewPanel();
  faults::FaultyPanel parts(plan, *panel);
  EXPECT_THROW(Schrittleiste(f.world.module(), parts), RuntimeError);
}

TEST(FailingParts, ATimerThatFailsToReArmOnceKeepsTicking) {
  FailingParts t(faults::FaultPlan{});
  t.control->start(True);
  t.f.world.clock.FastForwardBy(500);
  // The next tick disables the timer, then fails to enable it again.
  t.plan.Fail("TimerControl.SetEnabled", 1, 1);
  const std::size_t reads = t.f.ReadsOf(kSchrittAm);
  // 2000 ms at an interval of 500 ms is four ticks, so the failed re-arm costs one report and no
  // tick.
  t.f.world.clock.FastForwardBy(2000);
  EXPECT_EQ(t.Injected("Timer_Timer"), 1u);
  EXPECT_EQ(t.f.ReadsOf(kSchrittAm), reads + 4);
  EXPECT_EQ(t.panel->timer().Enabled(), True);
}

}  // namespace
}  // namespace ovrelt
